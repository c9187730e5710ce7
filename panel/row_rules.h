// The Modbus rules on the command tables the panel shows: each cell a
// rule is about tinted (red for a broken rule, lightly for a note), its
// tooltip naming the rule, and a line under each table naming the first
// row and how many more.  Only the tables of ports that are master on the
// panel count: the converter sends no other.
#pragma once

#include "config/command_rules.h"
#include "config/configuration.h"

#include <string>

// Looks at the rows the panel shows and marks what the rules find.
void Row_Rules_Refresh();

// A finding as the window names it: "Tx1 row 3: function 03 reads 200
// registers; ..." ("note: " before a note), in the window's language.
std::string Row_Rules_Line(const RowFinding &f, const Configuration &c);

// Write all of c is about to send: when rows of its master ports break a
// rule (tables in leave_out are not sent), asks whether to send them
// anyway (No, the default, sends nothing).  true when the write may go on.
bool Row_Rules_Allow_Write(const Configuration &c, unsigned leave_out);
