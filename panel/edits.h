// The user's edits: what the main panel shows that differs from what the
// converter holds as far as the program knows (the last configuration read
// from or written to it).  Each differing field, toggle pair and table cell
// is tinted, and MAIN_CHANGES says how many there are.
#pragma once

// Measures the panel against the device, marks what differs and shows the
// count; returns it.  Nothing is marked before a Read all.
int Edits_Refresh();

// Before an action that would drop the edits (Read all, opening a file,
// back to the port list, the ways out): when there are some, asks "Write
// them / Discard / Cancel".  Write them runs Write all at once.  True when
// the action may go on: nothing to lose, written, or discarded; false on
// Cancel or when the write failed (its status says why).  can_write false
// offers only Discard and Cancel (the converter is gone).
bool Edits_Resolve(bool can_write = true);

// Write all now, with its status texts, as the button's timer does: the
// port opened and afterwards closed (or left to polling).  The result of
// Write all.
int Write_All_Now();
