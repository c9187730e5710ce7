// Where the file dialogs start: the folder the user last chose a file of
// this kind in (remembered between runs), else the program's Commands
// folder when it may be written, else the home folder.  While one lives, that folder is the working folder (a name
// typed without a folder is taken there); it comes back to the program's
// folder afterwards.
#pragma once

#include "ui/remembered.h"

#include <string>

class DialogFolder {
public:
    explicit DialogFolder(FolderKind kind);
    ~DialogFolder();
    DialogFolder(const DialogFolder &) = delete;
    DialogFolder &operator=(const DialogFolder &) = delete;
    // The user chose this file: its folder is where the next dialog starts.
    void chosen(const std::string &path);

private:
    FolderKind kind_;    // which files the dialog is for
    std::string back_;   // the working folder to come back to
};
