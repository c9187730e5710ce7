// Where the file dialogs start: the folder the user last chose a file in,
// else the program's Commands folder when it may be written, else the home
// folder.  While one lives, that folder is the working folder (a name
// typed without a folder is taken there); it comes back to the program's
// folder afterwards.
#pragma once

#include <string>

class DialogFolder {
public:
    DialogFolder();
    ~DialogFolder();
    DialogFolder(const DialogFolder &) = delete;
    DialogFolder &operator=(const DialogFolder &) = delete;
    // The user chose this file: its folder is where the next dialog starts.
    void chosen(const std::string &path);

private:
    std::string back_;   // the working folder to come back to
};
