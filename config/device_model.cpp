/*
 * Keeps a DeviceModel in step with the converter. Model_Register and Model_Row note values as they
 * arrive or are taken, and Model_Table_Read marks a table as this converter's. Model_Read_All_Done
 * sets known and marks the tables of the master ports. Model_Edits then compares a panel's
 * configuration and port roles with held and flags each role, register and row cell that differs,
 * with a total count; before known it returns empty Edits.
 */
#include "config/device_model.h"

#include "config/config_file.h"
#include "config/register_map.h"

PortRole Mode_Role(int mode, int port)
{
    // With an unknown mode word both ports are ROLE_NONE, so any role chosen on a panel counts as
    // an edit.
    if (!Mode_Known(mode))
        return ROLE_NONE;
    return Mode_Port_Master(mode, port) ? ROLE_MASTER : ROLE_SLAVE;
}

void Model_Forget(DeviceModel &m)
{
    m = DeviceModel{};
}

void Model_Register(DeviceModel &m, const Setting &s, int value)
{
    // Table settings are ignored here; their rows come through Model_Row.
    if (s.kind == SETTING_REGISTER)
        Setting_Value(m.held, s) = value;
}

void Model_Row(DeviceModel &m, int port, int row, const CommandRow &bytes)
{
    // Other ports and rows outside 1-40 are ignored; row 1 is stored at index 0.
    if ((port == 1 || port == 2) && row >= 1 && row <= CONFIG_ROWS)
        Port_Of(m.held, port).commands[(size_t)row - 1] = bytes;
}

void Model_Table_Read(DeviceModel &m, int port)
{
    if (port == 1 || port == 2)
        m.table_read[(size_t)port] = true;
}

void Model_Read_All_Done(DeviceModel &m)
{
    m.known = true;
    // Marks only the master ports here; a table marked by an earlier read stays marked.
    for (int port = 1; port <= 2; ++port)
        if (Mode_Role(m.held.mode, port) == ROLE_MASTER)
            Model_Table_Read(m, port);
}

Edits Model_Edits(const DeviceModel &m, const Configuration &shown, const std::array<PortRole, 3> &roles)
{
    static_assert(sizeof(Edits::setting) / sizeof(bool) >= 12, "room for every setting");
    Edits e;
    if (!m.known)
        return e;
    for (int port = 1; port <= 2; ++port) {
        e.role[(size_t)port] = roles[(size_t)port] != Mode_Role(m.held.mode, port);
        e.count += e.role[(size_t)port];
    }
    for (int i = 0; i < kSettingCount && i < (int)e.setting.size(); ++i) {
        const Setting &s = kSettings[i];
        // The device ID (not written) and the mode register are skipped; the mode shows up through
        // the role flags.
        if (!s.written || s.address == REG_MODE)
            continue;
        if (s.kind == SETTING_REGISTER) {
            e.setting[(size_t)i] = Setting_Value(shown, s) != Setting_Value(m.held, s);
            e.count += e.setting[(size_t)i];
            continue;
        }
        // A table counts only while its port is master on the panel, since Write all sends it only
        // then.
        if (roles[(size_t)s.port] != ROLE_MASTER)
            continue;
        // An unread table counts as one change, whatever its rows hold.
        if (!m.table_read[(size_t)s.port]) {
            e.table_not_read[(size_t)s.port] = true;
            ++e.count;
            continue;
        }
        for (int row = 0; row < CONFIG_ROWS; ++row) {
            const CommandRow &a = Port_Of(shown, s.port).commands[(size_t)row];
            const CommandRow &b = Port_Of(m.held, s.port).commands[(size_t)row];
            auto &cells = e.cell[(size_t)s.port][(size_t)row];
            // Columns are slave, function, address and count. Held's function byte goes through
            // Config_Function_Code before the comparison. E.g. count bytes 00 0A against 00 0B set
            // only column 3 and add 1.
            cells = {a[0] != b[0], a[1] != Config_Function_Code(b[1]), a[2] != b[2] || a[3] != b[3],
                     a[4] != b[4] || a[5] != b[5]};
            for (bool c : cells)
                e.count += c;
        }
    }
    return e;
}
