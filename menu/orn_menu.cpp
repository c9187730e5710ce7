#include "menu/orn_menu.h"
#include "platform/program_folder.h"
#include "platform/text_file.h"

#include "ui/gui_state.h"
#include "ui/status_text.h"
#include "panel/command_row.h"
#include "panel/edits.h"
#include "panel/offline.h"
#include "panel/failures.h"
#include "panel/panel_words.h"
#include "panel/views.h"
#include "menu/command_files.h"
#include "ui/dialog_folder.h"
#include "lang/lang_api.h"
#include "lang/help_topics.h"
#include "platform/ui_toolkit.h"
#include "ui/ui_ids.h"

#include <cstdio>
#include <string>

namespace {

constexpr size_t kPathMax = 4096;

}  // namespace

void Save_F(int /*menubar*/, int item, void * /*callback_data*/, int /*panel*/)
{
    bool tx1 = item == MENUBAR_TX1_SAVE;
    DialogFolder folder(FolderKind::commands);
    char path[kPathMax];
    if (FileSelectPopup("", "*.txt", Lang_Text(TEXT_COMMAND_FILTER, gv.lang), tx1 ? "Save Tx1 Commands to File" : "Save Tx2 Commands to File",
                        VAL_SAVE_BUTTON, 0, 0, 1, 0, path, sizeof path)) {
        folder.chosen(path);
        // The dialog gave a name without a suffix ".txt": the load dialog lists it.
        std::string why;
        if (Save_Commands(tx1 ? 0 : 1, path, &why)) {
            Set_Status(gv.panel, MAIN_STATUS, VAL_DK_GREEN, tx1 ? "Save Tx1 Commands OK" : "Save Tx2 Commands OK");
            Clear_Failure();
        } else {
            Set_Status(gv.panel, MAIN_STATUS, VAL_RED, tx1 ? "Save Tx1 Commands Error" : "Save Tx2 Commands Error");
            std::string name = path;
            name = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
            Show_Cause([name, why](int lang) { return Lang_Not_Saved(name, why, lang); });
        }
    }
}

void load_F(int /*menubar*/, int item, void * /*callback_data*/, int /*panel*/)
{
    bool tx1 = item == MENUBAR_TX1_LOAD;
    int loaded = 0;
    CommandFileRefusal why;
    std::string name;
    {
        DialogFolder folder(FolderKind::commands);
        char path[kPathMax];
        if (FileSelectPopup("", "*.txt", Lang_Text(TEXT_COMMAND_FILTER, gv.lang), tx1 ? "load Tx1 Commands File" : "load Tx2 Commands File",
                            VAL_LOAD_BUTTON, 0, 0, 1, 0, path, sizeof path)) {
            folder.chosen(path);
            loaded = load_Commands(tx1 ? 0 : 1, path, &why);
            name = path;
            name = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
        }
    }
    if (loaded) {
        Set_Status(gv.panel, MAIN_STATUS, VAL_DK_GREEN, "load Commands OK");
        SetCtrlVal(gv.panel, MAIN_DETAIL, "");
    } else {
        Set_Status(gv.panel, MAIN_STATUS, VAL_RED, "No Commands loaded");
        // Why, beneath it: the file and the line that stopped it.
        SetCtrlVal(gv.panel, MAIN_DETAIL, name.empty() ? "" : (name + (gv.lang == LANG_TCHINESE ? "，" : ", ") + Command_File_Refusal_Words(why, gv.lang)).c_str());
    }
    Edits_Refresh();
}

void clear_F(int /*menubar*/, int item, void * /*callback_data*/, int /*panel*/)
{
    bool tx1 = item == MENUBAR_TX1_CLEAR;
    // The question says what Yes does; No is the answer that loses nothing.
    char question[256];
    std::snprintf(question, sizeof question, Lang_Text(TEXT_CLEAR_QUESTION, gv.lang), tx1 ? "Tx1" : "Tx2");
    if (!ConfirmPopup(tx1 ? "Clear Tx1 Commands Table" : "Clear Tx2 Commands Table", question))
        return;
    const int empty[6] = {0, 0, 0, 0, 0, 0};
    for (int row = 1; row <= COMMAND_FILE_ROWS; ++row)
        Command_Row_Show(gv.panel, tx1 ? MAIN_TX1_COMMANDS : MAIN_TX2_COMMANDS, row, empty);
    char done[128];
    std::snprintf(done, sizeof done, Lang_Text(TEXT_CLEARED, gv.lang), tx1 ? "Tx1" : "Tx2");
    Set_Status(gv.panel, MAIN_STATUS, VAL_BLACK, done);
    Edits_Refresh();
}

void Contents_F(int /*menubar*/, int /*item*/, void * /*callback_data*/, int /*panel*/)
{
    // A language other than the two is shown in English, and so is its help.
    Show_Help_Topic(gv.lang == LANG_TCHINESE ? HELP_CONTENTS_TCHINESE : HELP_CONTENTS_ENGLISH);
}

void lang_F(int /*menubar*/, int item, void * /*callback_data*/, int /*panel*/)
{
    int ticked = 0;
    GetMenuBarAttribute(gv.menu, item, ATTR_CHECKED, &ticked);
    if (ticked)
        return;
    SetMenuBarAttribute(gv.menu, MENUBAR_LANG_ENGLISH, ATTR_CHECKED, 0);
    SetMenuBarAttribute(gv.menu, MENUBAR_LANG_TCHINESE, ATTR_CHECKED, 0);
    SetMenuBarAttribute(gv.menu, item, ATTR_CHECKED, 1);
    int lang = item == MENUBAR_LANG_TCHINESE ? LANG_TCHINESE : LANG_ENGLISH;
    SetPanelCharacterSet(gv.panel, lang == LANG_TCHINESE ? VAL_BIG5_CHARSET : VAL_DEFAULT_CHARSET);
    language_Trans(lang);
    // A setting that cannot be saved costs the next start, not this switch.
    Text_File_Replace(Data_File("Lang_type.txt").c_str(), std::to_string(lang));
    gv.lang = lang;
    Edits_Refresh();   // the count in the new language
    Words_Language();   // the status and the lines beside it
    Offline_Language();
    Views_Language();
}
