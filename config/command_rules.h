// The Modbus rules a command row must keep before the converter sends it
// on its field bus, each once: how many registers a read or a write may
// move, the values a coil takes, the slaves that answer, where the
// addresses end.  Rows that break a rule would be refused by every slave;
// the notes (numbers left in a row without a function, a row repeated)
// are worth a look but break nothing.
#pragma once

#include "config/configuration.h"

#include <string>
#include <vector>

enum RowRule {
    RULE_READ_COUNT,        // 03 and 04 read 1 to 125 registers
    RULE_WRITE_COUNT,       // 10 writes 1 to 123 registers
    RULE_COIL_VALUE,        // 05 writes 0 or 65280 (FF00 hex)
    RULE_READ_BROADCAST,    // a read (03, 04) to slave 0: a broadcast nobody answers
    RULE_RESERVED_SLAVE,    // slaves 248 to 255 are reserved
    RULE_ADDRESS_END,       // address + count past 65536
    RULE_EMPTY_WITH_NUMBERS,   // a note: "N" (no command) with numbers left in the row
    RULE_REPEATED,             // a note: the same request as an earlier row
};

struct RowFinding {
    int port;        // 1 Tx1, 2 Tx2
    int row;         // 1-40
    RowRule rule;
    bool broken;     // a rule broken (false: a note)
    int earlier;     // RULE_REPEATED: the earlier row
};

// What the rules find in one row (the earlier rows of its table, for the
// repeated-row note).
std::vector<RowFinding> Command_Row_Findings(const PortConfig &table, int port);
// The same for the tables a configuration sends: those of its master ports.
std::vector<RowFinding> Config_Row_Findings(const Configuration &c);
bool Any_Rule_Broken(const std::vector<RowFinding> &findings);

// The row's fields a rule is about, as bits: 1 slave, 2 function, 4
// address, 8 count or value (the order of a table's columns).
int Rule_Fields(RowRule rule);

// The register number engineers read in register maps for a row's
// address: 1-based, its table's digit in front (4xxxx holding registers for
// 03, 06 and 10; 3xxxx input registers for 04; 0xxxx coils for 05), six
// digits past 9999 ("410000"); "" for a row without a function.  The row
// itself keeps the protocol address.
std::string Register_Number_Text(const CommandRow &row);

// A finding in words, without the row's name: "function 03 reads 200
// registers; Modbus allows 1 to 125".  English (0) or Traditional Chinese (1).
std::string Row_Finding_Words(const RowFinding &f, const CommandRow &row, int lang);
// The same, "note: " before it when the finding is a note.
std::string Row_Finding_Text(const RowFinding &f, const CommandRow &row, int lang);
// With the row's file key first: "tx1.commands[3]: ...".
std::string Row_Finding_Line(const RowFinding &f, const Configuration &c, int lang);
