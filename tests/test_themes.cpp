// Any desktop theme: under the program's dark theme (Fusion with a dark
// palette), under the desktop's light one and under a dark one the desktop
// switches to while the program runs, every status colour, the
// change and rule tints and the lines under the tables keep a contrast of
// at least 4.5:1, measured on the pixels of the rendered window.
#include "platform/settings.h"
#include "tests/support/device_ui.h"
#include "ui/status_text.h"

#include <cstdio>

namespace {

using namespace device_ui;

// The screenshots stay for a person to look at.
std::string screen(const std::string &name)
{
    std::string dir = std::string(QT_TESTCASE_BUILDDIR) + "/../screens/themes";
    std::filesystem::create_directories(dir);
    return dir + "/" + name;
}

class Themes : public DeviceUi {
protected:
    struct Measured {
        double contrast;
        int ground, ink;
    };
    Measured measure(const std::string &png, int x, int y, int w, int h)
    {
        Measured m{};
        m.contrast = Ui_Measured_Contrast(png.c_str(), x, y, w, h, &m.ground, &m.ink);
        return m;
    }
    Measured control(const std::string &png, int id)
    {
        int x = 0, y = 0, w = 0, h = 0;
        EXPECT_EQ(Ui_Control_Rect(gv.panel, id, &x, &y, &w, &h), 0);
        return measure(png, x + 2, y + 2, w - 4, h - 4);   // inside any frame
    }
    Measured cell(const std::string &png, int table, int row, int column)
    {
        int x = 0, y = 0, w = 0, h = 0;
        EXPECT_EQ(Ui_Cell_Rect(gv.panel, table, MakePoint(column, row), &x, &y, &w, &h), 0);
        return measure(png, x + 6, y + 1, w - 7, h - 2);   // right of the change strip
    }
    // Everything the window colours, shown at once, measured.
    void measure_all(const char *theme)
    {
        struct Shown {
            const char *what;
            int id, color;
            const char *text;
        };
        const Shown statuses[] = {
            {"Read OK, dark green", MAIN_STATUS, VAL_DK_GREEN, "Read OK"},
            {"Reading, blue", MAIN_STATUS, VAL_BLUE, "Reading"},
            {"Write Error, red", MAIN_STATUS, VAL_RED, "Write Error"},
            {"a black status", MAIN_STATUS, VAL_BLACK, "check USB Virtual COM"},
        };
        for (const Shown &s : statuses) {
            SCOPED_TRACE(std::string(theme) + ": " + s.what);
            Set_Status(gv.panel, s.id, s.color, s.text);
            std::string png = screen(std::string(theme) + "-status.png");
            ASSERT_EQ(Ui_Grab(gv.panel, png.c_str()), 0);
            Measured m = control(png, s.id);
            EXPECT_GE(m.contrast, 4.5) << std::hex << "ground " << m.ground << ", ink " << m.ink;
            EXPECT_EQ(attribute(gv.panel, s.id, ATTR_TEXT_COLOR), s.color) << "the colour's meaning is kept";
        }
        std::string png = screen(std::string(theme) + ".png");
        ASSERT_EQ(Ui_Grab(gv.panel, png.c_str()), 0);
        const struct {
            const char *what;
            Measured m;
        } parts[] = {
            {"the count of changes", control(png, MAIN_CHANGES)},
            {"the polling line", control(png, MAIN_POLL_TEXT)},
            {"the broken rule under Tx1", control(png, MAIN_TX1_RULES)},
            {"a changed field", control(png, MAIN_TX1_TIMEOUT)},
            {"a cell breaking a rule", cell(png, MAIN_TX1_COMMANDS, 1, 4)},
            {"a cell with a note", cell(png, MAIN_TX1_COMMANDS, 5, 2)},
            {"a changed cell", cell(png, MAIN_TX1_COMMANDS, 3, 3)},
        };
        for (const auto &p : parts)
            EXPECT_GE(p.m.contrast, 4.5) << theme << ": " << p.what << std::hex << ": ground " << p.m.ground
                                         << ", ink " << p.m.ink;
    }
};

TEST_F(Themes, EveryColourStaysReadableUnderTheDarkThemeAndTheLightOne)
{
    device(state(3));
    pick();
    ASSERT_EQ(panel_visible(gv.panel), 1);
    // A change, a rule broken, a note (row 5: function 7 shown as N), a
    // changed cell, and the polling line.
    Ui_Simulate(gv.panel, MAIN_TX1_TIMEOUT, INPUT_SET_VALUE, 4321, 0);
    type_into_cell(MAIN_TX1_COMMANDS, 1, 4, "200");
    type_into_cell(MAIN_TX1_COMMANDS, 3, 3, "77");
    type_into_cell(MAIN_TX1_COMMANDS, 12, 1, "9");   // the selection away from the cells measured
    Set_Status(gv.panel, MAIN_POLL_TEXT, 0x606060, "Last read 14:05:09");
    ASSERT_EQ(text(gv.panel, MAIN_CHANGES), "4 changes not written");

    measure_all("light");
    int dark = -1;
    Ui_Simulate_Menu(gv.menu, MENUBAR_VIEW_DARK);
    run_for(0.2);
    GetMenuBarAttribute(gv.menu, MENUBAR_VIEW_DARK, ATTR_CHECKED, &dark);
    EXPECT_EQ(dark, 1);
    EXPECT_EQ(Ui_Theme_Dark(), 1);
    EXPECT_EQ(Setting_Get("window/dark"), "1") << "kept for the next start";
    measure_all("dark");
    // The ground of the panel is dark, and the tints under light text too.
    std::string png = screen("dark.png");
    int x = 0, y = 0, w = 0, h = 0, ground = 0;
    Ui_Control_Rect(gv.panel, MAIN_STATUS, &x, &y, &w, &h);
    Ui_Measured_Contrast(png.c_str(), x + 2, y + 2, w - 4, h - 4, &ground, nullptr);
    EXPECT_LT((ground >> 16) + ((ground >> 8) & 0xFF) + (ground & 0xFF), 3 * 0x60) << std::hex << ground;

    // Back to the desktop's theme.
    Ui_Simulate_Menu(gv.menu, MENUBAR_VIEW_DARK);
    run_for(0.2);
    EXPECT_EQ(Ui_Theme_Dark(), 0);
    EXPECT_EQ(Setting_Get("window/dark"), "");
    measure_all("light-again");

    // The desktop's own dark theme, switched while the program runs: the
    // colours follow it without the program's theme.
    Ui_Test_Desktop_Palette(1);
    run_for(0.2);
    EXPECT_EQ(Ui_Theme_Dark(), 1);
    measure_all("desktop-dark");
    Ui_Test_Desktop_Palette(0);
    run_for(0.2);
}

}  // namespace
