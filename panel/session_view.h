// The window's side of the device session: it asks the session for
// operations (the window never waits on the wire) and shows what comes
// back, on the panels, as it comes.  Its rules: while an operation runs,
// what would touch the converter is dimmed and Cancel (or Escape) stops it
// between two exchanges; an outcome stays on screen until the user's next
// action, and polling shows itself beside its toggle, never over a failure;
// a lost converter is said once and found again by the session.
#pragma once

#include <functional>

// What to do once an operation has ended, told its result (1 ok).
using AfterOperation = std::function<void(int result)>;

// Makes the session (start-up); ends it, stopping what runs and letting go
// of the port (every way out).
void Session_View_Start();
void Session_View_End();

// Shows what the session told since the last call: each turn of the event
// loop runs it.
void Session_Apply_Events();

// An operation the window asked for has not ended.
bool Session_Busy();
// Nothing runs and nothing waits to be shown.
bool Session_Settled();
// Runs fn now when no operation runs, else once the running one has ended.
void Session_When_Idle(std::function<void()> fn);

// The operations.  Each returns false (and does nothing) while another
// runs.  Read all shows what it reads on the panel; the compare read only
// notes it as what the converter holds.  (First contact is asked for by the
// scan panel, straight from the session; its events show here all the same.)
bool Ask_Read_All(AfterOperation then = {});
bool Ask_Compare_Read(AfterOperation then);
// Does the converter's port open?  then runs only when it does; otherwise
// the panel says the converter is gone.
bool Ask_Check_Port(AfterOperation then);
// Write all of what the panel shows.  A command table of a master port
// that was not read from this converter is sent only when the user says so
// (asked here), and so are rows that break a Modbus rule (asked here; No
// sends nothing).  0 when nothing is sent: the Master/Slave toggles form no
// choice (the status says "Setting Error" and why) or the user kept rows
// that break a rule back; 1 when the write started, -1 when another
// operation runs.
int Ask_Write_All(AfterOperation then = {});
bool Ask_Write_Id(int id);
bool Ask_Read_Table(int port);
bool Ask_Read_Buffer();
// Polling of the data buffer on or off (at the buffer timer's interval).
void Ask_Polling(bool on);
void Ask_Reconnect();
// Stops polling, stops looking for the converter, closes the port; then runs.
void Ask_Release(std::function<void()> then);
void Ask_Cancel();

// A port switched to master: its command table is read when it was not read
// from this converter and the panel still shows what the last read left there.
void Session_Port_Became_Master(int port);

// The stop button of both panels (MAIN_CANCEL, SCAN_CANCEL).
int Cancel_F(int panel, int control, int event, void *callback_data, int data1, int data2);
