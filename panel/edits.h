// The user's edits: what the main panel shows that differs from what the
// converter holds as far as the program has seen it (config/device_model.h).
// Each differing field, toggle pair and table cell is tinted, a table not
// read from this converter says so in its caption, and MAIN_CHANGES says
// how many changes there are.
#pragma once

#include <functional>

// Measures the panel against the converter, marks what differs and shows
// the count; returns it.  Nothing is marked before a Read all.
int Edits_Refresh();

// Before an action that would drop the edits (Read all, opening a file,
// back to the port list, the ways out): when there are some, asks "Write
// them / Discard / Cancel".  then runs when the action may go on: at once
// when there is nothing to lose or on Discard, once Write all went through
// on Write them; never on Cancel or when the write failed (its status says
// why).  can_write false offers only Discard and Cancel.  Offline, the
// changes are against the file: "Save them" saves it.
void Edits_Resolve(std::function<void()> then, bool can_write = true);
