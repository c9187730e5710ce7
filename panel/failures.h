// Failures said in plain words: a detail line under each status text with
// the cause and what to try, the window of details behind it, and a
// converter that went away (the session looks for it until it comes back),
// with the panel and its values kept.
#pragma once

#include "ui/status_text.h"

// After an operation on the main panel: its cause beneath the status text
// (a result above 0 clears it).  write_all: the operation was Write all,
// whose 0 means no Master/Slave choice.
void Show_Failure(int result, bool write_all = false);
// The words of a failed result, the session's last exchange as it is now
// taken for its cause.
Words Last_Failure_Words(int result);
// A cause in words of its own beneath the status text (kept for Show details).
void Show_Cause(const Words &cause);
// A line beneath the status that is no failure.
void Show_Note(const Words &note);
void Clear_Failure();
// The same on the scan panel, for first contact.
void Show_Scan_Failure(int result);

// The converter's port cannot be opened (result of the open): the panel
// stays with everything on it and the status says so.
void Converter_Lost(int open_result);

// Menu and control callbacks.
void Reconnect_F(int menubar, int item, void *callback_data, int panel);
void Details_F(int menubar, int item, void *callback_data, int panel);
int Reconnect_T_F(int panel, int control, int event, void *callback_data, int data1, int data2);
int Status_F(int panel, int control, int event, void *callback_data, int data1, int data2);
