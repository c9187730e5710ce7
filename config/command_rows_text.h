// Command rows as text for the clipboard: one row per line, slave,
// function, address and count (or value) separated by tabs, as a
// spreadsheet copies and pastes them.
#pragma once

#include <array>
#include <string>
#include <vector>

using CommandRowBytes = std::array<int, 6>;   // slave, function, address hi, lo, count hi, lo

// "1\t03\t0\t10\n" per row: numbers in decimal, the function as the table
// shows its code ("N", "03", "04", "05", "06", "10").
std::string Command_Rows_Text(const std::vector<CommandRowBytes> &rows);

// Why text was refused: the line (from 1) and field (1 slave, 2 function,
// 3 address, 4 count; 0 the line itself: not four fields) and what stood
// there (at most 40 characters).
struct RowsTextError {
    int line = 0;
    int field = 0;
    std::string text;
};

// Rows from such text.  Fields are separated by tabs, or else by commas or
// semicolons, or else by spaces; empty lines are skipped.  Numbers are
// decimal or 0x hex; slave 0-255, address and count 0-65535; the function
// is its code as shown ("03", "3", "10", also "16"; "N" or "0" for none),
// and may be followed by its name ("03 Read holding registers").  false,
// and rows left as they were, for the first field that is none of these.
bool Command_Rows_Parse(const std::string &text, std::vector<CommandRowBytes> &rows, RowsTextError &error);
