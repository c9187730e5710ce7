/*
 * Switches the working folder for one dialog's lifetime, and the destructor restores the folder
 * captured at construction; chosen stores the picked file's folder for the next dialog of the same
 * kind.
 */
#include "ui/dialog_folder.h"

#include "platform/program_folder.h"
#include "platform/ui_toolkit.h"

DialogFolder::DialogFolder(FolderKind kind) : kind_(kind), back_(Current_Folder())
{
    std::string commands = back_ + "/../Commands";
    // A remembered folder that is gone (an unplugged stick) is passed over.
    if (std::string last = Recalled_Folder(kind_); !last.empty() && SetDir(last.c_str()) == 0)
        return;
    // Commands is created when missing and is kept only if it is writable once entered; otherwise
    // the home folder is used.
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
    Remember_Folder(kind_, Folder_Of(path));
}
