#include "panel/panel_words.h"

#include "platform/ui_toolkit.h"
#include "ui/gui_state.h"

#include <string>
#include <vector>

namespace {

// A control whose text follows the language.
struct Said {
    int panel = 0, control = 0;
    Words words;        // its text
    Words tip;          // its tooltip (none when empty)
    std::string shown;  // the text as set, to tell whether it is still there
};

// The texts said so, one per control.
struct PanelWords {
    std::vector<Said> said;
};
PanelWords sWords;

std::string control_text(int panel, int control)
{
    char t[4096] = "";
    GetCtrlVal(panel, control, t, sizeof t);
    return t;
}

void put(Said &s)
{
    s.shown = s.words(gv.lang);
    SetCtrlVal(s.panel, s.control, s.shown.c_str());
    if (s.tip)
        SetCtrlAttribute(s.panel, s.control, ATTR_TOOLTIP_TEXT, s.tip(gv.lang).c_str());
}

}  // namespace

void Show_Words(int panel, int control, int color, const Words &words, const Words &tip)
{
    SetCtrlAttribute(panel, control, ATTR_TEXT_COLOR, color);
    Said *s = nullptr;
    for (Said &each : sWords.said)
        if (each.panel == panel && each.control == control)
            s = &each;
    if (!s)
        s = &sWords.said.emplace_back();
    *s = Said{panel, control, words ? words : Words_Fixed(""), tip, ""};
    put(*s);
}

Words Shown_Words(int panel, int control)
{
    std::string now = control_text(panel, control);
    for (const Said &s : sWords.said)
        if (s.panel == panel && s.control == control && s.shown == now)
            return s.words;
    return Words_Fixed(now);
}

void Words_Language()
{
    std::vector<Said> still;
    for (Said &s : sWords.said) {
        // The text the control holds reads back as it was set: a control that
        // shows something else now was set by other means since.
        if (control_text(s.panel, s.control) != s.shown)
            continue;
        put(s);
        still.push_back(std::move(s));
    }
    sWords.said = std::move(still);
}
