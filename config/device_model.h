// What the program knows of the converter it is connected to, apart from
// any window: what the converter holds as far as it has been read from it
// or written to it, and for each command table whether it came from this
// converter.  A window's edits are the difference between what it shows
// and what the converter holds; nothing keeps them by hand.
#pragma once

#include "config/configuration.h"

#include <array>

// A port's role as a panel's choice gives it.
enum PortRole { ROLE_NONE, ROLE_SLAVE, ROLE_MASTER };
// The role a mode word gives a port (1 Tx1, 2 Tx2): none for a word outside 0-3.
PortRole Mode_Role(int mode, int port);

struct DeviceModel {
    Configuration held;                  // what the converter holds, as read from it or written to it
    bool known = false;                  // held comes from a whole Read all of this converter
    std::array<bool, 3> table_read{};    // [1] Tx1, [2] Tx2: held's command table is this converter's
    int ident_word = 0;                  // the identification word the last Read all met
};

// A converter met for the first time: nothing of it is known.
void Model_Forget(DeviceModel &m);
// What arrived from the converter or was taken by it, one at a time: a
// register (by its setting), a command row (1-40) read or written, a whole
// table read.
void Model_Register(DeviceModel &m, const Setting &s, int value);
void Model_Row(DeviceModel &m, int port, int row, const CommandRow &bytes);
void Model_Table_Read(DeviceModel &m, int port);
// A Read all of this converter went through, its values noted one at a time
// as they came: the converter is known, with the tables of its master ports
// (and any read from it before).
void Model_Read_All_Done(DeviceModel &m);

// What a panel shows that differs from what the converter holds.  Nothing
// differs before a whole Read all; a table counts while its port is master
// on the panel (Write all sends it then), cell by cell when it was read from
// this converter and as one change when it was not.
struct Edits {
    std::array<bool, 3> role{};                   // [port]: the Master/Slave choice differs
    std::array<bool, 16> setting{};               // [index into kSettings]: a register differs
    std::array<std::array<std::array<bool, 4>, CONFIG_ROWS>, 3> cell{};   // [port][row - 1][column]
    std::array<bool, 3> table_not_read{};         // [port]: master on the panel, its table not this converter's
    int count = 0;
};
// shown: the panel's configuration; roles[1], roles[2]: its choice for each
// port (the mode word stands for both only when both are chosen).
Edits Model_Edits(const DeviceModel &m, const Configuration &shown, const std::array<PortRole, 3> &roles);
