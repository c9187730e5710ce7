/*
 * Defines the setting table that drives every read, write and comparison of a converter's
 * configuration, together with the Modbus requests behind them. Setting_Value ties each register
 * entry of kSettings to its field in a Configuration. Config_Read and Config_Write walk kSettings
 * in order, so mode is met before either command table, and the mode bits decide whether a port's
 * 40 rows are read or sent. Config_Read_Back and Config_Not_Kept re-read and check the steps a
 * write made, while Config_Differences and Config_Compare list the settings that differ. A
 * ConfigObserver, or a silent one when none is given, is told of progress and values and can stop
 * a run between requests.
 */
#include "config/configuration.h"

#include "config/register_map.h"
#include "modbus/modbus_api.h"
#include "platform/orn_status.h"

#include <cstdio>
#include <cstring>

// The register map as Read all and Write all move it, in that order, with
// what people call each setting (the panel's labels) in both languages.
const Setting kSettings[] = {
    {"device_id", REG_DEVICE_ID, SETTING_REGISTER, 0, false, false, 0, 65535, {nullptr, nullptr}},
    {"mode", REG_MODE, SETTING_REGISTER, 0, false, true, 0, 65535, {nullptr, nullptr}},
    {"tx1.baud", REG_TX1_BAUD, SETTING_REGISTER, 1, false, true, 0, 65535, {"Tx1 Baud rate", "Tx1 鮑率"}},
    {"tx1.format", REG_TX1_FORMAT, SETTING_REGISTER, 1, false, true, 0, 65535, {"Tx1 RTU", "Tx1 位元形態"}},
    {"tx1.commands", BLOCK_TX1_COMMANDS, SETTING_TABLE, 1, true, true, 0, 0, {"Tx1 Command", "Tx1 通訊指令"}},
    {"tx2.baud", REG_TX2_BAUD, SETTING_REGISTER, 2, false, true, 0, 65535, {"Tx2 Baud rate", "Tx2 鮑率"}},
    {"tx2.format", REG_TX2_FORMAT, SETTING_REGISTER, 2, false, true, 0, 65535, {"Tx2 RTU", "Tx2 位元形態"}},
    {"tx2.commands", BLOCK_TX2_COMMANDS, SETTING_TABLE, 2, true, true, 0, 0, {"Tx2 Command", "Tx2 通訊指令"}},
    {"tx1.timeout", REG_TX1_TIMEOUT, SETTING_REGISTER, 1, true, true, 0, 65535, {"Tx1 TimeOut", "Tx1 等待回覆"}},
    {"tx1.interval", REG_TX1_INTERVAL, SETTING_REGISTER, 1, true, true, 0, 65535, {"Tx1 Interval", "Tx1 指令間隔"}},
    {"tx2.timeout", REG_TX2_TIMEOUT, SETTING_REGISTER, 2, true, true, 0, 65535, {"Tx2 TimeOut", "Tx2 等待回覆"}},
    {"tx2.interval", REG_TX2_INTERVAL, SETTING_REGISTER, 2, true, true, 0, 65535, {"Tx2 Interval", "Tx2 指令間隔"}},
};
// Counted from the array itself, so every loop here follows any change to kSettings.
const int kSettingCount = (int)(sizeof kSettings / sizeof kSettings[0]);

// A linear search by exact name that returns null for a name not in kSettings; the callers in this
// file pass names that are in the table and use the result directly.
const Setting *Setting_Named(const char *name)
{
    for (int i = 0; i < kSettingCount; ++i)
        if (std::strcmp(kSettings[i].name, name) == 0)
            return &kSettings[i];
    return nullptr;
}

// The position in kSettings, found by pointer difference; s must be an element of kSettings, not a
// copy.
int Setting_Index(const Setting &s)
{
    return (int)(&s - kSettings);
}

// Only 0-3 are modes: bit 1 makes Tx1 a master and bit 2 makes Tx2 one. Mode 5 has bit 1 set but
// is unknown, so neither port counts as a master. Mode_Of(true, false) gives 1.
bool Mode_Known(int mode) { return mode >= 0 && mode <= 3; }
bool Mode_Tx1_Master(int mode) { return Mode_Known(mode) && (mode & 1); }
bool Mode_Tx2_Master(int mode) { return Mode_Known(mode) && (mode & 2); }
int Mode_Of(bool tx1_master, bool tx2_master) { return (tx1_master ? 1 : 0) | (tx2_master ? 2 : 0); }

// Any port other than 1 or 2 is never a master.
bool Mode_Port_Master(int mode, int port)
{
    return port == 1 ? Mode_Tx1_Master(mode) : port == 2 ? Mode_Tx2_Master(mode) : false;
}

// The short text of 16 is its hexadecimal form, "10".
const CommandFunction kCommandFunctions[COMMAND_FUNCTION_COUNT] = {
    {0, "N", {"no command", "無指令"}},
    {3, "03", {"read holding registers", "讀取保持暫存器"}},
    {4, "04", {"read input registers", "讀取輸入暫存器"}},
    {5, "05", {"write single coil", "寫入單一線圈"}},
    {6, "06", {"write single register", "寫入單一暫存器"}},
    {16, "10", {"write multiple registers", "寫入多個暫存器"}},
};

// Null for any code not listed, which callers use as the test of a valid function.
const CommandFunction *Command_Function(int code)
{
    for (const CommandFunction &f : kCommandFunctions)
        if (f.code == code)
            return &f;
    return nullptr;
}

// Any port other than 2 gives tx1.
PortConfig &Port_Of(Configuration &c, int port) { return port == 2 ? c.tx2 : c.tx1; }
const PortConfig &Port_Of(const Configuration &c, int port) { return port == 2 ? c.tx2 : c.tx1; }

// Finds a register setting's field by its register address. The table settings' addresses are not
// among the cases and would land on interval, so only register settings are passed here.
int &Setting_Value(Configuration &c, const Setting &s)
{
    switch (s.address) {
    case REG_MODE: return c.mode;
    case REG_DEVICE_ID: return c.device_id;
    case REG_TX1_BAUD: case REG_TX2_BAUD: return Port_Of(c, s.port).baud;
    case REG_TX1_FORMAT: case REG_TX2_FORMAT: return Port_Of(c, s.port).format;
    case REG_TX1_TIMEOUT: case REG_TX2_TIMEOUT: return Port_Of(c, s.port).timeout;
    default: return Port_Of(c, s.port).interval;
    }
}

int Setting_Value(const Configuration &c, const Setting &s)
{
    // The non-const overload only returns a reference and the value is copied out, so c is not
    // changed.
    return Setting_Value(const_cast<Configuration &>(c), s);
}

namespace {

ConfigObserver sSilent;   // for callers that watch nothing

// The observer is asked before each request, so a stop takes effect between registers.
int read_register(ModbusLink &link, int address, int *value, ConfigObserver &o)
{
    if (o.stop())
        return ORN_STOPPED;
    return ORN_RW(link, 3, address, 1, ORN_RW_DELAY_S, value);
}

}  // namespace

// One read with no stop check, for callers that read a single setting.
int Config_Read_Register(ModbusLink &link, const Setting &s, int &value)
{
    return ORN_RW(link, 3, s.address, 1, ORN_RW_DELAY_S, &value);
}

int Config_Write_Register(ModbusLink &link, const Setting &s, int value)
{
    int echo = 0;
    // Function 6 writes the value; echo takes what ORN_RW reads back and is not looked at.
    return ORN_RW(link, 6, s.address, value, ORN_RW_DELAY_S, &echo);
}

int Config_Read_Row(ModbusLink &link, const Setting &table, int row, CommandRow &bytes)
{
    // Only rows 1-40 are accepted; 0 or 41 is refused before anything is sent.
    if (row < 1 || row > CONFIG_ROWS)
        return ORN_BAD_ARGUMENT;
    // Set_Array is given the 1-based row here, while Config_Write_Row passes row - 1 to
    // Set_W_Array.
    Set_Array(link.frame, link.slave, 3, table.address, row);
    int values[6];
    int r = ORN_Read_Array(link, 8, ROW_READ_REPLY, 3, values);
    if (r <= 0)
        return r;
    // Each returned value keeps only its low byte, giving the slave, the function, the address
    // high and low bytes, and the count high and low bytes.
    for (int i = 0; i < 6; ++i)
        bytes[(size_t)i] = (uint8_t)values[i];
    return 1;
}

// A row is written with its 0-based index.
int Config_Write_Row(ModbusLink &link, const Setting &table, int row, const CommandRow &bytes)
{
    if (row < 1 || row > CONFIG_ROWS)
        return ORN_BAD_ARGUMENT;
    int values[6];
    for (int i = 0; i < 6; ++i)
        values[i] = bytes[(size_t)i];
    int length = Set_W_Array(link.frame, link.slave, 6, table.address, 3, values, (signed char)(row - 1));
    int r = ORN_Write_Para(link, length, length);
    return r == 0 ? ORN_TIMEOUT : r;   // no reply is a failed write, not a wrong setting
}

namespace {

const Setting &table_setting(int port)
{
    return *Setting_Named(port == 2 ? "tx2.commands" : "tx1.commands");
}

// Command rows 1-40 of a port's table, each told as it arrives (and a step
// each, when asked).
int read_table(ModbusLink &link, const Setting &s, PortConfig &port, ConfigObserver &o, bool step_rows = false)
{
    // Rows are stored into port as they arrive, so after a failure or a stop the rows already read
    // stay changed.
    for (int row = 1; row <= CONFIG_ROWS; ++row) {
        if (o.stop())
            return ORN_STOPPED;
        CommandRow &dst = port.commands[(size_t)row - 1];
        int r = Config_Read_Row(link, s, row, dst);
        if (r <= 0)
            return r;
        o.row(s.port, row, dst);
        if (step_rows)
            o.step();
    }
    return 1;
}

// Rows 1-40 (those chosen, when only is given), each with its 0-based row
// index.
int write_table(ModbusLink &link, const Setting &s, const PortConfig &port, ConfigObserver &o,
                const WriteChoice *only)
{
    // The stop check and the write happen only for rows the WriteChoice sends, so a skipped row
    // costs no request.
    for (int index = 0; index < CONFIG_ROWS; ++index) {
        if (only && !only->sends(s, index + 1))
            continue;
        if (o.stop())
            return ORN_STOPPED;
        int r = Config_Write_Row(link, s, index + 1, port.commands[(size_t)index]);
        if (r <= 0)
            return r;
        o.written(s, index + 1);
    }
    return 1;
}

}  // namespace

// Returns 1 on success, the failing call's result otherwise, and CONFIG_NOT_A_CONVERTER when the
// ident word lacks the marker.
int Config_Read(ModbusLink &link, Configuration &c, ConfigObserver *observer, int *ident_word)
{
    ConfigObserver &o = observer ? *observer : sSilent;
    o.started(CONFIG_PROGRESS_STEPS);
    int ident = 0, r;
    if ((r = read_register(link, REG_IDENT, &ident, o)) <= 0)
        return r;
    // The raw word reaches the caller before the marker check, so it is there even when the device
    // is refused.
    if (ident_word)
        *ident_word = ident;
    // The high byte must be IDENT_MARKER_BYTE, and only the low byte is kept as ident.
    if (((ident >> 8) & 0xFF) != IDENT_MARKER_BYTE)
        return CONFIG_NOT_A_CONVERTER;
    c.ident = ident & 0xFF;
    o.ident(c.ident);
    o.step();
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting &s = kSettings[i];
        if (s.kind == SETTING_TABLE) {
            // mode comes before both tables in kSettings, so c.mode already holds the value just
            // read; a slave port's table is left as it was in c.
            if (Mode_Port_Master(c.mode, s.port) && (r = read_table(link, s, Port_Of(c, s.port), o)) <= 0)
                return r;
            o.step();   // whether or not the table was read
            continue;
        }
        int value = 0;
        if ((r = read_register(link, s.address, &value, o)) <= 0)
            return r;
        Setting_Value(c, s) = value;
        if (s.address == REG_MODE) {
            o.mode(value);
            o.step();
            o.step();   // the master-only controls follow the mode: a step of their own
        } else {
            o.value(s, value);
            o.step();
        }
    }
    o.finished();
    return 1;
}

// leave_out has one bit per port number: 1u << 1 (2) keeps Tx1's table out, and 1u << 2 (4) keeps
// Tx2's out.
static bool sends_table(const Configuration &c, const Setting &s, unsigned leave_out)
{
    return Mode_Port_Master(c.mode, s.port) && !(leave_out & (1u << s.port));
}

// Counts the requests Config_Write would send with the same arguments: one for each written
// register the choice sends (row 0), and one for each chosen row of each sent table. An unknown
// mode gives 0, matching Config_Write sending nothing.
int Config_Write_Count(const Configuration &c, unsigned leave_out, const WriteChoice *only)
{
    if (!Mode_Known(c.mode))
        return 0;
    int n = 0;
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting &s = kSettings[i];
        if (!s.written)
            continue;
        if (s.kind == SETTING_REGISTER) {
            n += !only || only->sends(s, 0);
            continue;
        }
        if (sends_table(c, s, leave_out))
            for (int row = 1; row <= CONFIG_ROWS; ++row)
                n += !only || only->sends(s, row);
    }
    return n;
}

// Keeps each difference as a setting index and a row; device_id is left out because Config_Compare
// is asked without it.
DifferencesOnly::DifferencesOnly(const Configuration &device, const Configuration &wanted)
{
    for (const Difference &d : Config_Compare(device, wanted, false))
        writes_.push_back({d.setting, d.row});
}

// A register difference has row 0 and matches only row 0; a whole-table difference (row -1)
// matches every row from 1 to 40 of that table. For example, {tx1.commands, -1} sends row 7 but
// not row 0.
bool DifferencesOnly::sends(const Setting &s, int row) const
{
    int index = Setting_Index(s);
    for (const auto &[setting, r] : writes_)
        if (setting == index && (r == row || (r == -1 && row > 0)))
            return true;
    return false;
}

// Counts the requests of a read: 1 for the ident, 1 for each register setting and 40 for each
// master table. With the ten register settings, mode 0 gives 11, mode 1 gives 51 and mode 3 gives
// 91.
int Config_Read_Count(int mode)
{
    int n = 1;
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting &s = kSettings[i];
        n += s.kind == SETTING_REGISTER ? 1 : Mode_Port_Master(mode, s.port) ? CONFIG_ROWS : 0;
    }
    return n;
}

// Progress here is one step per row, and finished is told only when every row was read.
int Config_Read_Table(ModbusLink &link, int port, PortConfig &table, ConfigObserver *observer)
{
    ConfigObserver &o = observer ? *observer : sSilent;
    o.started(CONFIG_ROWS);
    int r = read_table(link, table_setting(port), table, o, true);
    if (r > 0)
        o.finished();
    return r;
}

int Config_Write(ModbusLink &link, const Configuration &c, ConfigObserver *observer, unsigned leave_out,
                 const WriteChoice *only)
{
    ConfigObserver &o = observer ? *observer : sSilent;
    o.started(CONFIG_PROGRESS_STEPS);
    // started has already been told at this check, so with an unknown mode the observer gets no
    // finished.
    if (!Mode_Known(c.mode))
        return 0;   // no Master/Slave choice: nothing is sent
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting &s = kSettings[i];
        if (!s.written)
            continue;
        int r = 1;
        if (s.kind == SETTING_TABLE) {
            if (sends_table(c, s, leave_out))
                r = write_table(link, s, Port_Of(c, s.port), o, only);
        } else if (only && !only->sends(s, 0)) {
            // A register the choice leaves out costs no request but still counts its step below.
            r = 1;
        } else if (o.stop()) {
            r = ORN_STOPPED;
        } else {
            r = Config_Write_Register(link, s, Setting_Value(c, s));
            if (r > 0)
                o.written(s, 0);
        }
        if (r <= 0)
            return r;
        // One step for each written setting; a table counts one step whether or not it was sent.
        o.step();
    }
    o.finished();
    return 1;
}

namespace {

// Row 0 must go with a register setting and rows 1-40 with a table; anything else is not a step
// Config_Write could have made.
bool step_known(const WrittenStep &w)
{
    return w.setting >= 0 && w.setting < kSettingCount && w.row >= 0 && w.row <= CONFIG_ROWS &&
           (w.row == 0) == (kSettings[w.setting].kind == SETTING_REGISTER);
}

}  // namespace

int Config_Read_Back(ModbusLink &link, const std::vector<WrittenStep> &written, Configuration &now,
                     ConfigObserver *observer)
{
    ConfigObserver &o = observer ? *observer : sSilent;
    o.started(CONFIG_PROGRESS_STEPS);
    int stages = 0;
    const size_t n = written.size();
    for (size_t i = 0; i < n; ++i) {
        const WrittenStep &w = written[i];
        if (!step_known(w))
            return ORN_BAD_ARGUMENT;
        const Setting &s = kSettings[w.setting];
        if (o.stop())
            return ORN_STOPPED;
        int r = 1;
        if (w.row == 0) {
            int value = 0;
            r = Config_Read_Register(link, s, value);
            if (r > 0) {
                Setting_Value(now, s) = value;
                if (s.address == REG_MODE)
                    o.mode(value);
                else
                    o.value(s, value);
            }
        } else if (Mode_Port_Master(now.mode, s.port)) {
            CommandRow &row = Port_Of(now, s.port).commands[(size_t)w.row - 1];
            r = Config_Read_Row(link, s, w.row, row);
            if (r > 0)
                o.row(s.port, w.row, row);
        }
        if (r <= 0)
            return r;
        // After step i + 1, the steps told reach (i + 1) * CONFIG_PROGRESS_STEPS / n, so the last
        // step brings them to exactly CONFIG_PROGRESS_STEPS; with an empty list the loop never
        // runs, so nothing is divided.
        for (; stages < (int)((i + 1) * CONFIG_PROGRESS_STEPS / n); ++stages)
            o.step();
    }
    o.finished();
    return 1;
}

// Lists what now does not hold of what was written, for the written steps only, each entry going
// from the value now holds to the one wanted. Unknown steps are skipped here rather than refused.
std::vector<Difference> Config_Not_Kept(const Configuration &written, const Configuration &now,
                                        const std::vector<WrittenStep> &steps)
{
    std::vector<Difference> out;
    std::array<bool, 3> table_said{};
    for (const WrittenStep &w : steps) {
        if (!step_known(w))
            continue;
        const Setting &s = kSettings[w.setting];
        if (w.row == 0) {
            int want = Setting_Value(written, s), holds = Setting_Value(now, s);
            if (want != holds)
                out.push_back({s.name, std::to_string(holds), std::to_string(want), w.setting, 0});
            continue;
        }
        // A table whose port is no longer a master is reported once per port as a whole (row -1,
        // empty texts), however many of its rows were written; table_said is indexed by port 1 or
        // 2.
        if (!Mode_Port_Master(now.mode, s.port)) {
            if (!table_said[(size_t)s.port])
                out.push_back({s.name, "", "", w.setting, -1});
            table_said[(size_t)s.port] = true;
            continue;
        }
        const CommandRow &want = Port_Of(written, s.port).commands[(size_t)w.row - 1];
        const CommandRow &holds = Port_Of(now, s.port).commands[(size_t)w.row - 1];
        if (want != holds)
            out.push_back({std::string(s.name) + "[" + std::to_string(w.row) + "]", Command_Row_Text(holds),
                           Command_Row_Text(want), w.setting, w.row});
    }
    return out;
}

// device_id gets its own write, apart from Config_Write's loop.
int Config_Write_Device_Id(ModbusLink &link, int device_id)
{
    return Config_Write_Register(link, *Setting_Named("device_id"), device_id);
}

int Config_Read_Buffer(ModbusLink &link, std::array<uint16_t, CONFIG_BUFFER_WORDS> &words)
{
    int values[CONFIG_BUFFER_WORDS] = {};
    // One request reads the whole buffer block, and each value is cut to 16 bits.
    int r = ORN_RW(link, 3, BLOCK_DATA_BUFFER, CONFIG_BUFFER_WORDS, ORN_RW_DELAY_S, values);
    if (r <= 0)
        return r;
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = (uint16_t)(values[i] & 0xFFFF);
    return 1;
}

// Has the same shape as a row in the file: bytes {1, 3, 0, 0, 0, 10} give "[1, 3, 0, 10]".
std::string Command_Row_Text(const CommandRow &row)
{
    char text[64];
    std::snprintf(text, sizeof text, "[%d, %d, %d, %d]", row[0], row[1], row[2] * 256 + row[3],
                  row[4] * 256 + row[5]);
    return text;
}

// Compares everything whatever the mode: ident (setting -1), each register, and all 40 rows of
// both tables, by their text, listing each change from a to b.
std::vector<Difference> Config_Differences(const Configuration &a, const Configuration &b)
{
    std::vector<Difference> out;
    auto add = [&](std::string key, std::string from, std::string to, int setting, int row) {
        if (from != to)
            out.push_back({std::move(key), std::move(from), std::move(to), setting, row});
    };
    add("ident", std::to_string(a.ident), std::to_string(b.ident), -1, 0);
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting &s = kSettings[i];
        if (s.kind == SETTING_REGISTER) {
            add(s.name, std::to_string(Setting_Value(a, s)), std::to_string(Setting_Value(b, s)), i, 0);
            continue;
        }
        const PortConfig &pa = Port_Of(a, s.port), &pb = Port_Of(b, s.port);
        for (int r = 0; r < CONFIG_ROWS; ++r)
            add(std::string(s.name) + "[" + std::to_string(r + 1) + "]", Command_Row_Text(pa.commands[(size_t)r]),
                Command_Row_Text(pb.commands[(size_t)r]), i, r + 1);
    }
    return out;
}

// Unlike Config_Differences, rows are compared only where the port is a master on both sides. When
// other makes a port a master and device does not, the whole table is one entry with row -1 and
// empty texts; when other does not, the table is not compared at all. device_id is left out unless
// with_device_id is set.
std::vector<Difference> Config_Compare(const Configuration &device, const Configuration &other, bool with_device_id)
{
    std::vector<Difference> out;
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting &s = kSettings[i];
        if (s.kind == SETTING_REGISTER) {
            if (s.address == REG_DEVICE_ID && !with_device_id)
                continue;
            int a = Setting_Value(device, s), b = Setting_Value(other, s);
            if (a != b)
                out.push_back({s.name, std::to_string(a), std::to_string(b), i, 0});
            continue;
        }
        bool on_device = Mode_Port_Master(device.mode, s.port), in_other = Mode_Port_Master(other.mode, s.port);
        if (in_other && !on_device) {
            out.push_back({s.name, "", "", i, -1});
            continue;
        }
        if (!in_other || !on_device)
            continue;
        const PortConfig &pa = Port_Of(device, s.port), &pb = Port_Of(other, s.port);
        for (int r = 0; r < CONFIG_ROWS; ++r)
            if (pa.commands[(size_t)r] != pb.commands[(size_t)r])
                out.push_back({std::string(s.name) + "[" + std::to_string(r + 1) + "]",
                               Command_Row_Text(pa.commands[(size_t)r]), Command_Row_Text(pb.commands[(size_t)r]), i,
                               r + 1});
    }
    return out;
}
