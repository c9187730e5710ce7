/*
 * DialogFolder makes a chosen folder the working folder while it lives and restores the earlier
 * one when destroyed; sLastFolder is shared by all instances and set through chosen.
 */
#include "menu/dialog_folder.h"

#include "platform/program_folder.h"
#include "platform/ui_toolkit.h"

namespace {

std::string sLastFolder;   // where the user last chose a file, "" before the first

}  // namespace

DialogFolder::DialogFolder() : back_(Current_Folder())
{
    std::string commands = back_ + "/../Commands";
    // SetDir returning 0 is taken as success; a remembered folder that cannot be entered falls
    // through.
    if (!sLastFolder.empty() && SetDir(sLastFolder.c_str()) == 0)
        return;
    // Commands is used only if its parent is writable, Commands can be entered or made, and it is
    // writable; otherwise home.
    if (Folder_Writable(back_ + "/..") && (SetDir(commands.c_str()) == 0 || (MakeDir(commands.c_str()) == 0 && SetDir(commands.c_str()) == 0)) &&
        Folder_Writable("."))
        return;
    SetDir(Home_Folder().c_str());
}

DialogFolder::~DialogFolder()
{
    SetDir(back_.c_str());
}

void DialogFolder::chosen(const std::string &path)
{
    sLastFolder = Folder_Of(path);
}
