// The converter's whole configuration as plain data, and the operations that
// read it from the device and write it back through a link.  Nothing here
// knows of panels or controls: the GUI shows a Configuration, the command
// line prints one, and a file keeps one.
#pragma once

#include "modbus/link.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int CONFIG_ROWS = 40;           // command rows of each port
inline constexpr int CONFIG_BUFFER_WORDS = 500;  // words of the data buffer

// A command row: six bytes (slave, function, address hi, lo, count or value
// hi, lo), as the device keeps it.
using CommandRow = std::array<uint8_t, 6>;

struct PortConfig {
    int baud = 0;        // baud-rate code, passed unchanged
    int format = 0;      // character-format code, passed unchanged
    int timeout = 0;     // reply time-out, used while the port is master
    int interval = 0;    // command interval, used while the port is master
    std::array<CommandRow, CONFIG_ROWS> commands{};   // sent while the port is master
    bool operator==(const PortConfig &) const = default;
};

struct Configuration {
    int ident = 0;       // low byte of the identification word (read only)
    int mode = 0;        // mode word: 0 both slave, 1 Tx1 master, 2 Tx2 master, 3 both master
    int device_id = 0;   // the device's own slave address on its field ports
    PortConfig tx1, tx2;
    bool operator==(const Configuration &) const = default;
};

// Which port is master for a mode word; both false for a word outside 0-3.
bool Mode_Tx1_Master(int mode);
bool Mode_Tx2_Master(int mode);
// The same for port 1 (Tx1) or 2 (Tx2).
bool Mode_Port_Master(int mode, int port);

// The functions a command row may hold, each once: its code (0: no
// command), how the panel, the command files and the traffic show it
// ("N", "03", ... "10"), and what people call it.
struct CommandFunction {
    int code;
    const char *shown;
    const char *words[2];   // English, Traditional Chinese
};
inline constexpr int COMMAND_FUNCTION_COUNT = 6;
extern const CommandFunction kCommandFunctions[COMMAND_FUNCTION_COUNT];
// The function of a code, or null when a row may not hold it.
const CommandFunction *Command_Function(int code);
bool Mode_Known(int mode);
// The mode word for the master flags (never fails: every pair has one).
int Mode_Of(bool tx1_master, bool tx2_master);

// ---- the settings, each described once ----

enum SettingKind { SETTING_REGISTER, SETTING_TABLE };

struct Setting {
    const char *name;       // its key in a configuration file ("tx1.baud")
    int address;            // register or block address
    SettingKind kind;
    int port;               // 0 the device, 1 Tx1, 2 Tx2
    bool master_only;       // used only while its port is master (a table is also read and written only then)
    bool written;           // Write all sends it (the device ID has a write of its own)
    int lo, hi;             // the values it takes
    const char *words[2];   // what people call it, in English and Traditional Chinese ("Tx1 baud rate")
};

// In the order Read all reads them; Write all writes the written ones in
// the same order.  The identification word is read before them all.
extern const Setting kSettings[];
extern const int kSettingCount;

// The setting of a file key ("tx1.baud"), or null.
const Setting *Setting_Named(const char *name);
// Its index in kSettings.
int Setting_Index(const Setting &s);

// A register setting's value in a configuration, by the setting.
int &Setting_Value(Configuration &c, const Setting &s);
int Setting_Value(const Configuration &c, const Setting &s);
PortConfig &Port_Of(Configuration &c, int port);
const PortConfig &Port_Of(const Configuration &c, int port);

// ---- talking to the device ----

// Told as Read all and Write all go along, and asked before each exchange
// whether to go on.
struct ConfigObserver {
    virtual ~ConfigObserver() = default;
    virtual void started(int steps) { (void)steps; }          // the progress runs 0..steps
    virtual void step() {}                                    // one step further
    virtual void ident(int low_byte) { (void)low_byte; }      // the identification word checked out
    virtual void value(const Setting &, int value) { (void)value; }            // a register arrived
    virtual void mode(int mode) { (void)mode; }               // the mode word arrived
    virtual void row(int port, int row, const CommandRow &bytes) { (void)port, (void)row, (void)bytes; }
    // The converter took a write: a register (row 0) or command row 1-40 of
    // a table setting.
    virtual void written(const Setting &, int row) { (void)row; }
    virtual void finished() {}                                // everything went through
    // True when the operation is to stop before its next exchange: it then
    // ends with ORN_STOPPED, having done what it did.
    virtual bool stop() { return false; }
};

inline constexpr int CONFIG_PROGRESS_STEPS = 15;
inline constexpr int IDENT_MARKER_BYTE = 0xE8;   // high byte of a converter's identification word

// Reads the whole configuration into c: the frames and the order of Read
// all.  1 on success; CONFIG_NOT_A_CONVERTER when the identification word
// is another device's (*ident_word tells it when given); otherwise the
// first failed exchange's result (0 or negative).  c holds what arrived.
inline constexpr int CONFIG_NOT_A_CONVERTER = -1;
int Config_Read(ModbusLink &link, Configuration &c, ConfigObserver *observer = nullptr, int *ident_word = nullptr);

// Writes c (all but the identification and the device ID) with the frames
// and the order of Write all.  1 on success; 0 when c.mode is not 0-3
// (nothing is sent); otherwise the first failed exchange's result (a row
// write that got no reply gives ORN_TIMEOUT).  leave_out: the command
// tables not to send although their port is master (bit 1 Tx1, bit 2 Tx2).
//
// only, when given, chooses which of those writes go out (a register is
// row 0 of its setting, a command row 1-40 of its table's), in the same
// order: the command line sends only what differs.
struct WriteChoice {
    virtual ~WriteChoice() = default;
    virtual bool sends(const Setting &s, int row) const = 0;
};
int Config_Write(ModbusLink &link, const Configuration &c, ConfigObserver *observer = nullptr, unsigned leave_out = 0,
                 const WriteChoice *only = nullptr);
// A write the converter took: a register (row 0) or a command row 1-40 of
// a table, by its setting's index in kSettings.
struct WrittenStep {
    int setting;
    int row;
};
inline constexpr unsigned CONFIG_LEAVE_OUT_TX1 = 1u << 1;
inline constexpr unsigned CONFIG_LEAVE_OUT_TX2 = 1u << 2;
// The writes Write all sends for c: one a register, one a command row.
int Config_Write_Count(const Configuration &c, unsigned leave_out = 0, const WriteChoice *only = nullptr);

// The writes that make a device holding `device` (as Read all read it)
// hold `wanted`: the registers that differ and the command rows that
// differ, all 40 rows of a table the device did not give (its port slave
// there); the device ID never (it has a write of its own).
class DifferencesOnly : public WriteChoice {
public:
    DifferencesOnly(const Configuration &device, const Configuration &wanted);
    bool sends(const Setting &s, int row) const override;

private:
    std::vector<std::pair<int, int>> writes_;   // (setting index, row), row -1 for a whole table
};
// The reads Read all makes of a converter in `mode`: its identification
// word, the registers, the rows of its master ports' tables.
int Config_Read_Count(int mode);

// Reads the 40 command rows of one port's table (1 Tx1, 2 Tx2) into table,
// each told as it arrives; a step each.  1, or the failed result.
int Config_Read_Table(ModbusLink &link, int port, PortConfig &table, ConfigObserver *observer = nullptr);

// Writes the device's own slave address: 1, or the failed result.
int Config_Write_Device_Id(ModbusLink &link, int device_id);

// One setting alone, with the frames Read all and Write all use for it: a
// register's value, or command row 1-40 of a port's table (read only while
// the port is master).  1, or the failed result.
int Config_Read_Register(ModbusLink &link, const Setting &s, int &value);
int Config_Write_Register(ModbusLink &link, const Setting &s, int value);
int Config_Read_Row(ModbusLink &link, const Setting &table, int row, CommandRow &bytes);
int Config_Write_Row(ModbusLink &link, const Setting &table, int row, const CommandRow &bytes);

// Reads the 500-word data buffer (raw words): 1, or the failed result.
int Config_Read_Buffer(ModbusLink &link, std::array<uint16_t, CONFIG_BUFFER_WORDS> &words);

// ---- comparing ----

struct Difference {
    std::string key;     // "tx1.baud", "tx2.commands[5]"
    std::string from, to;   // as text
    int setting = -1;    // its index in kSettings (-1: the identification)
    int row = 0;         // a command row 1-40; 0 a register; -1 a whole table not read from the device
};
// What differs between two configurations, in file order.  Settings a
// device ignores in its mode (the tables and timings of a slave port) are
// compared too: a file keeps them.
std::vector<Difference> Config_Differences(const Configuration &a, const Configuration &b);
// What differs between what a device holds (as Read all read it) and
// another configuration, in what is known of both: the registers Read all
// reads (the device ID only when asked), and the command rows of the ports
// that are master both on the device and in the other.  A port that is
// master in the other but slave on the device, whose table the device was
// not asked for, gives one Difference keyed "tx1.commands" with from and to
// empty.
std::vector<Difference> Config_Compare(const Configuration &device, const Configuration &other, bool with_device_id);
// Reads back what a write sent (its steps, in order) with the frames Read
// all uses for each, into now, which starts as what was written: the
// values arrive as in Read all (observer's value, mode and row); a command
// row of a port that is not master on the converter (as the mode read back
// says) cannot be read and is left as written.  Stages of
// CONFIG_PROGRESS_STEPS.  1, or the failed result.
int Config_Read_Back(ModbusLink &link, const std::vector<WrittenStep> &written, Configuration &now,
                     ConfigObserver *observer = nullptr);
// What a converter keeps otherwise than written, once read back into now:
// each register and row written whose value differs (from: what the
// converter holds, to: what was written), and a table whose rows could not
// be read back, once (row -1, from and to empty: its port is not master on
// the converter).
std::vector<Difference> Config_Not_Kept(const Configuration &written, const Configuration &now,
                                        const std::vector<WrittenStep> &steps);
// A command row as "[slave, function, address, count]".
std::string Command_Row_Text(const CommandRow &row);
