/*
 * Maps setting names to main-panel control ids through one table, searched in turn in both
 * directions.
 */
#include "ui/setting_controls.h"

#include "ui/ui_ids.h"

#include <cstring>

namespace {

struct SettingControl {
    const char *setting;   // its key in kSettings
    int control;
};

// A setting missing from this table, such as the mode, gets control 0.
constexpr SettingControl kControls[] = {
    {"device_id", MAIN_DEVICE_ID},       {"tx1.baud", MAIN_TX1_BAUD},
    {"tx1.format", MAIN_TX1_FORMAT},     {"tx1.commands", MAIN_TX1_COMMANDS},
    {"tx2.baud", MAIN_TX2_BAUD},         {"tx2.format", MAIN_TX2_FORMAT},
    {"tx2.commands", MAIN_TX2_COMMANDS}, {"tx1.timeout", MAIN_TX1_TIMEOUT},
    {"tx1.interval", MAIN_TX1_INTERVAL}, {"tx2.timeout", MAIN_TX2_TIMEOUT},
    {"tx2.interval", MAIN_TX2_INTERVAL},
};

}  // namespace

int Setting_Control(const Setting &s)
{
    // Names are compared as text with strcmp, not by pointer.
    for (const SettingControl &c : kControls)
        if (std::strcmp(c.setting, s.name) == 0)
            return c.control;
    return 0;
}

const Setting *Setting_Of_Control(int control)
{
    // The name found is turned back into a Setting through Setting_Named; an id not in the table
    // gives null.
    for (const SettingControl &c : kControls)
        if (c.control == control)
            return Setting_Named(c.setting);
    return nullptr;
}
