// The right-click menus of the main panel's tables: a command table's rows
// copied and pasted as tab-separated text (as a spreadsheet takes them),
// the data buffer's values copied, and the help topic of each.
#pragma once

// The menu on command table (MAIN_TX1_COMMANDS or MAIN_TX2_COMMANDS), row
// the row clicked (from 1; 0 outside the rows).
void Command_Table_Menu(int table, int row);
// Copies the selected rows (the row clicked when none is selected);
// pastes the clipboard's rows from the first of them.  A paste that does
// not fit or holds a field that is no such value changes nothing and says
// which line and why.  What they did goes to the status area.
void Command_Table_Copy(int table, int row);
void Command_Table_Paste(int table, int row);

// The menu on the data buffer: its selected values copied, one per line;
// help.
void Data_Buffer_Menu(int row);
