/*
 * Checks the command rows of each master port against Modbus limits and words the findings in
 * English or Traditional Chinese. Command_Row_Findings walks one port's rows and records every
 * rule each row meets. A row can get several findings, and they are either broken rules or notes.
 * Config_Row_Findings gathers these for ports 1 and 2 when the mode makes them master. The wording
 * functions then rebuild each message from the finding's port and row, which counts from 1, so
 * they must be given the same configuration that was checked.
 */
#include "config/command_rules.h"

#include "config/words.h"
#include "platform/printf_format.h"

#include <cstdarg>
#include <cstdio>

namespace {

bool zh(int lang) { return lang == 1; }


int slave_of(const CommandRow &r) { return r[0]; }
int function_of(const CommandRow &r) { return r[1]; }
int address_of(const CommandRow &r) { return r[2] * 256 + r[3]; }
int count_of(const CommandRow &r) { return r[4] * 256 + r[5]; }

// The Modbus limits: 125 registers per read and 123 per write, 0xFF00 for a coil that is on, and
// slaves above 247 reserved.
constexpr int kReadMax = 125, kWriteMax = 123, kCoilOn = 0xFF00, kLastSlave = 247;

}  // namespace

std::vector<RowFinding> Command_Row_Findings(const PortConfig &table, int port)
{
    std::vector<RowFinding> out;
    for (int i = 0; i < CONFIG_ROWS; ++i) {
        const CommandRow &r = table.commands[(size_t)i];
        const int row = i + 1, f = function_of(r), count = count_of(r);
        auto add = [&](RowRule rule, bool broken, int earlier = 0) { out.push_back({port, row, rule, broken, earlier}); };
        // A row with no function gets at most the note on leftover numbers; none of the other
        // rules is checked for it.
        if (f == 0) {
            if (slave_of(r) || address_of(r) || count)
                add(RULE_EMPTY_WITH_NUMBERS, false);
            continue;
        }
        const bool read = f == 3 || f == 4;
        if (read && (count < 1 || count > kReadMax))
            add(RULE_READ_COUNT, true);
        if (f == 16 && (count < 1 || count > kWriteMax))
            add(RULE_WRITE_COUNT, true);
        if (f == 5 && count != 0 && count != kCoilOn)
            add(RULE_COIL_VALUE, true);
        if (read && slave_of(r) == 0)
            add(RULE_READ_BROADCAST, true);
        if (slave_of(r) > kLastSlave)
            add(RULE_RESERVED_SLAVE, true);
        // Address 65500 with count 100 reaches 65600 and is broken. An end of exactly 65536
        // passes, because its last register is 65535.
        if ((read || f == 16) && address_of(r) + count > 65536)
            add(RULE_ADDRESS_END, true);
        // All six bytes are compared with the earlier rows, and only the first match is reported.
        // Rows without a function have already stopped at the continue above, so a match is always
        // a row that is sent.
        for (int j = 0; j < i; ++j)
            if (table.commands[(size_t)j] == r) {
                add(RULE_REPEATED, false, j + 1);
                break;
            }
    }
    return out;
}

std::vector<RowFinding> Config_Row_Findings(const Configuration &c)
{
    std::vector<RowFinding> out;
    for (int port = 1; port <= 2; ++port)
        if (Mode_Port_Master(c.mode, port)) {
            std::vector<RowFinding> found = Command_Row_Findings(Port_Of(c, port), port);
            out.insert(out.end(), found.begin(), found.end());
        }
    return out;
}

bool Any_Rule_Broken(const std::vector<RowFinding> &findings)
{
    for (const RowFinding &f : findings)
        if (f.broken)
            return true;
    return false;
}

// The table digit goes before address+1, padded to four digits, or to five past 9999. Function 3
// at address 0 gives "40001", and function 4 at address 9999 gives "310000". Function 5 gives a
// leading 0, as in "00001". Any other function gives "".
std::string Register_Number_Text(const CommandRow &row)
{
    int table = 0;
    switch (function_of(row)) {
    case 3:
    case 6:
    case 16: table = 4; break;
    case 4: table = 3; break;
    case 5: table = 0; break;
    default: return "";
    }
    const int number = address_of(row) + 1;
    return number <= 9999 ? Words_Format("%d%04d", table, number) : Words_Format("%d%05d", table, number);
}

// The bits follow the row's four fields in order. The reserved-slave rule sets only 1, the count
// and coil rules set 8, the address end sets 4|8, and a repeat sets all four.
int Rule_Fields(RowRule rule)
{
    switch (rule) {
    case RULE_READ_COUNT:
    case RULE_WRITE_COUNT:
    case RULE_COIL_VALUE: return 8;
    case RULE_READ_BROADCAST: return 1 | 2;
    case RULE_RESERVED_SLAVE: return 1;
    case RULE_ADDRESS_END: return 4 | 8;
    case RULE_EMPTY_WITH_NUMBERS: return 2;
    case RULE_REPEATED: return 1 | 2 | 4 | 8;
    }
    return 0;
}

std::string Row_Finding_Words(const RowFinding &f, const CommandRow &row, int lang)
{
    const int count = count_of(row), address = address_of(row), slave = slave_of(row);
    // A function with no entry is shown as "?".
    const char *fn = Command_Function(function_of(row)) ? Command_Function(function_of(row))->shown : "?";
    switch (f.rule) {
    case RULE_READ_COUNT:
        return zh(lang) ? Words_Format("功能碼 %s 讀取 %d 個暫存器；Modbus 允許 1 至 125 個", fn, count)
                        : Words_Format("function %s reads %d registers; Modbus allows 1 to 125", fn, count);
    case RULE_WRITE_COUNT:
        return zh(lang) ? Words_Format("功能碼 10 寫入 %d 個暫存器；Modbus 允許 1 至 123 個", count)
                        : Words_Format("function 10 writes %d registers; Modbus allows 1 to 123", count);
    case RULE_COIL_VALUE:
        return zh(lang) ? Words_Format("功能碼 05 寫入線圈的值 %d；Modbus 只接受 0（關）或 65280（十六進位 FF00，開）", count)
                        : Words_Format("function 05 writes the coil value %d; Modbus takes only 0 (off) or 65280 (FF00 hex, "
                                 "on)",
                                 count);
    case RULE_READ_BROADCAST:
        return zh(lang) ? Words_Format("功能碼 %s 的讀取送往從站 0（廣播）：沒有從站會回應", fn)
                        : Words_Format("function %s reads from slave 0, a broadcast: no slave answers it", fn);
    case RULE_RESERVED_SLAVE:
        return zh(lang) ? Words_Format("從站 %d 是保留位址；Modbus 從站為 1 至 247", slave)
                        : Words_Format("slave %d is a reserved address; Modbus slaves are 1 to 247", slave);
    case RULE_ADDRESS_END:
        return zh(lang) ? Words_Format("位址 %d 加數量 %d 超過 65536：最後的暫存器不存在", address, count)
                        : Words_Format("address %d plus count %d goes past 65536: the last registers do not exist", address,
                                 count);
    case RULE_EMPTY_WITH_NUMBERS:
        return zh(lang) ? "N（無指令）的列仍留有數字：不會送出；要清除嗎？"
                        : "no command (N), but numbers are left in the row: it is not sent; clear it?";
    case RULE_REPEATED:
        return zh(lang) ? Words_Format("與第 %d 列的請求相同", f.earlier) : Words_Format("the same request as row %d", f.earlier);
    }
    return "";
}

std::string Row_Finding_Text(const RowFinding &f, const CommandRow &row, int lang)
{
    // A finding that breaks no rule is prefixed as a note.
    return (f.broken ? "" : (zh(lang) ? "附註：" : "note: ")) + Row_Finding_Words(f, row, lang);
}

std::string Row_Finding_Line(const RowFinding &f, const Configuration &c, int lang)
{
    // f.row counts from 1, so the row's index is f.row - 1.
    return Words_Format("tx%d.commands[%d]: ", f.port, f.row) +
           Row_Finding_Text(f, Port_Of(c, f.port).commands[(size_t)f.row - 1], lang);
}
