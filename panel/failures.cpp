#include "panel/failures.h"

#include "config/configuration.h"
#include "config/words.h"
#include "lang/lang_api.h"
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


std::string cause_of(int result, bool write_all)
{
    const ExchangeRecord &last = gv.last_exchange;
    if (result == CONFIG_NOT_A_CONVERTER && last.valid && last.result > 0)
        return Not_A_Converter_Words(gv.model.ident_word, gv.port, gv.lang);
    if (result == 0 && write_all)
        return text(TEXT_SETTING_CAUSE);
    return Failure_Words(result, last.valid ? &last : nullptr, gv.port, gv.lang);
}

void set_detail(int panel, int control, const std::string &cause)
{
    Set_Status(panel, control, VAL_BLACK, cause.c_str());
}

std::string status_text()
{
    char headline[256] = "";
    GetCtrlVal(gv.panel, MAIN_STATUS, headline, sizeof headline);
    return headline;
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

void Clear_Failure()
{
    char shown[8] = "";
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

void Show_Cause(const std::string &cause)
{
    gv.cause = cause;
    gv.headline = status_text();
    set_detail(gv.panel, MAIN_DETAIL, gv.cause);
}

void Show_Note(const std::string &note)
{
    set_detail(gv.panel, MAIN_DETAIL, note);
}

void Show_Scan_Failure(int result)
{
    if (result > 0) {
        set_detail(gv.scan, SCAN_DETAIL, "");
        return;
    }
    gv.cause = cause_of(result, false);
    char headline[128] = "";
    GetCtrlVal(gv.scan, SCAN_STATUS, headline, sizeof headline);
    gv.headline = headline;
    set_detail(gv.scan, SCAN_DETAIL, gv.cause);
}

void Converter_Lost(int open_result)
{
    Set_Status(gv.panel, MAIN_STATUS, VAL_BLACK, "check USB Virtual COM");
    // A port that was there and is not: unplugged, as the user would say.
    int result = open_result == COM_ERR_NO_DEVICE ? COM_ERR_GONE : open_result;
    gv.cause = Failure_Words(result, nullptr, gv.port, gv.lang);
    gv.headline = "check USB Virtual COM";
    set_detail(gv.panel, MAIN_DETAIL, gv.cause);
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
        SetCtrlAttribute(gv.panel, control, ATTR_ENABLED, 0);
        Ask_Reconnect();
    }
    return 0;
}

void Details_F(int, int, void *, int)
{
    std::string out;
    if (gv.cause.empty() && !gv.last_failed.valid) {
        out = std::string(text(TEXT_DETAILS_NONE)) + "\n";
    } else {
        out = gv.headline + "\n" + gv.cause + "\n\n";
        out += std::string(text(TEXT_DETAILS_LAST)) + "\n" + Exchange_Account(gv.last_failed, gv.lang);
    }
    std::string folder = Data_Folder().empty() ? "." : Data_Folder();
    out += "\n" + Lang_Format(TEXT_DETAILS_FILES, gv.lang, folder) + "\n";
    for (const char *name : {"R_OC_Error.txt", "R_ORN_Error.txt", "W_ORN_Error.txt", "Data_buf.txt"}) {
        std::string t = file_text(name);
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
