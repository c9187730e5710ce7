// The Modbus rules on the command tables the panel shows: each cell a
// rule is about tinted (red for a broken rule, lightly for a note), its
// tooltip naming the rule, and a line under each table naming the first
// row and how many more.  Only the tables of ports that are master on the
// panel count: the converter sends no other.
#pragma once

#include "config/configuration.h"

#include <string>

// Looks at the rows the panel shows and marks what the rules find.
void Row_Rules_Refresh();

// Write all of c is about to send: when rows of its master ports break a
// rule (tables in leave_out are not sent), asks whether to send them
// anyway (No, the default, sends nothing).  true when the write may go on.
bool Row_Rules_Allow_Write(const Configuration &c, unsigned leave_out);
