/*
 * Shows the cause of a failed operation beneath the status text of the main or scan panel, and
 * builds the details window. A cause is stored as Words, a function of the language that captures
 * its facts when it is made, so it can be said again in another language. gv.cause and gv.headline
 * hold the latest cause for Details_F, and a result above 0 clears the line instead.
 * Converter_Lost and the reconnect callbacks leave the search for a lost converter to the session.
 */
#include "panel/failures.h"

#include "config/configuration.h"
#include "config/words.h"
#include "lang/lang_api.h"
#include "panel/panel_words.h"
#include "panel/session_view.h"
#include "platform/orn_status.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"
#include "platform/ui_toolkit.h"
#include "ui/gui_state.h"
#include "ui/status_text.h"
#include "ui/ui_ids.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const char *text(LangText t) { return Lang_Text(t, gv.lang); }


// The cause of a failed operation's result, to be said in any language:
// the facts it rests on are taken now.
Words cause_of(int result, bool write_all)
{
    // These words apply only when the last exchange got a reply (result above 0); otherwise the
    // general failure words are used.
    if (result == CONFIG_NOT_A_CONVERTER && gv.last_exchange.valid && gv.last_exchange.result > 0)
        return [ident = gv.model.ident_word, port = gv.port](int lang) {
            return Not_A_Converter_Words(ident, port, lang);
        };
    if (result == 0 && write_all)
        return Lang_Words(TEXT_SETTING_CAUSE);
    return Last_Failure_Words(result);
}

void set_detail(int panel, int control, const std::string &cause)
{
    Set_Status(panel, control, VAL_BLACK, cause.c_str());
}

std::string file_text(const char *name)
{
    std::ifstream in(Data_File(name), std::ios::binary);
    if (!in)
        return "-";
    std::ostringstream s;
    s << in.rdbuf();
    std::string t = s.str();
    if (t.size() > 4096)
        t = t.substr(t.size() - 4096);   // the appended files keep growing: their end
    return t.empty() ? "(empty)" : t;
}

}  // namespace

Words Last_Failure_Words(int result)
{
    // last is a copy of gv.last_exchange, so later exchanges do not change these words.
    return [result, last = gv.last_exchange, port = gv.port](int lang) {
        return Failure_Words(result, last.valid ? &last : nullptr, port, lang);
    };
}

void Clear_Failure()
{
    char shown[8] = "";
    // A short buffer is enough because only emptiness matters, and the line is cleared only when
    // something shows.
    GetCtrlVal(gv.panel, MAIN_DETAIL, shown, sizeof shown);
    if (shown[0])
        set_detail(gv.panel, MAIN_DETAIL, "");
}

void Show_Failure(int result, bool write_all)
{
    if (result > 0) {
        Clear_Failure();
        return;
    }
    Show_Cause(cause_of(result, write_all));
}

void Show_Cause(const Words &cause)
{
    gv.cause = cause;
    // The headline is taken from what the status shows right now, so Details_F pairs it with this
    // cause.
    gv.headline = Shown_Words(gv.panel, MAIN_STATUS);
    Show_Words(gv.panel, MAIN_DETAIL, VAL_BLACK, cause);
}

void Show_Note(const Words &note)
{
    Show_Words(gv.panel, MAIN_DETAIL, VAL_BLACK, note);
}

void Show_Scan_Failure(int result)
{
    if (result > 0) {
        set_detail(gv.scan, SCAN_DETAIL, "");
        return;
    }
    gv.cause = cause_of(result, false);
    gv.headline = Shown_Words(gv.scan, SCAN_STATUS);
    // Unlike Show_Cause, the scan panel gets the text once, in the current language.
    set_detail(gv.scan, SCAN_DETAIL, gv.cause(gv.lang));
}

void Converter_Lost(int open_result)
{
    Set_Status(gv.panel, MAIN_STATUS, VAL_BLACK, "check USB Virtual COM");
    // A port that was there and is not: unplugged, as the user would say.
    int result = open_result == COM_ERR_NO_DEVICE ? COM_ERR_GONE : open_result;
    const int port = gv.port;
    Show_Cause([=](int lang) { return Failure_Words(result, nullptr, port, lang); });
}

void Reconnect_F(int, int, void *, int)
{
    // The session looks at once: "Connected again", or why not.
    Ask_Reconnect();
}

int Reconnect_T_F(int, int control, int event, void *, int, int)
{
    // The session looks for a lost converter by itself; a tick of this
    // timer asks it to look now.
    if (event == EVENT_TIMER_TICK) {
        // The timer is disabled first, so it does not tick again while the session looks.
        SetCtrlAttribute(gv.panel, control, ATTR_ENABLED, 0);
        Ask_Reconnect();
    }
    return 0;
}

void Details_F(int, int, void *, int)
{
    std::string out;
    // With neither a cause nor a failed exchange on record, the window says so but still lists the
    // files.
    if (!gv.cause && !gv.last_failed.valid) {
        out = std::string(text(TEXT_DETAILS_NONE)) + "\n";
    } else {
        if (gv.cause)
            out = gv.headline(gv.lang) + "\n" + gv.cause(gv.lang) + "\n\n";
        out += std::string(text(TEXT_DETAILS_LAST)) + "\n" + Exchange_Account(gv.last_failed, gv.lang);
    }
    std::string folder = Data_Folder().empty() ? "." : Data_Folder();
    out += "\n" + Lang_Format(TEXT_DETAILS_FILES, gv.lang, folder) + "\n";
    for (const char *name : {"R_OC_Error.txt", "R_ORN_Error.txt", "W_ORN_Error.txt", "Data_buf.txt"}) {
        std::string t = file_text(name);
        // A newline is added unless the text already ends in one, so each heading starts on its
        // own line.
        out += std::string("-- ") + name + "\n" + t + (t.empty() || t.back() == '\n' ? "" : "\n");
    }
    TextPopup(text(TEXT_DETAILS_TITLE), out.c_str(), text(TEXT_CLOSE), text(TEXT_COPY));
}

int Status_F(int, int, int event, void *, int, int)
{
    if (event == EVENT_LEFT_CLICK_UP)
        Details_F(0, 0, nullptr, 0);
    return 0;
}
