// Where the program lies.
#pragma once

// Makes the folder of the running program the working folder, so files
// beside it ("..\help", "..\Commands") are found from wherever it was
// started.  Installed on Linux (bin/ beside share/orn-config/), the working
// folder is share/orn-config/pictures, with help/ and Commands/ beside
// it.  0, or -1 when the folder cannot be found or entered.
int Enter_Program_Folder();

#include <string>

// Where the program's small files go (port files, diagnostic files,
// "Lang_type.txt"): the working folder (its own, after
// Enter_Program_Folder) when it may write there and is not an install's
// shared folder, else the per-user folder
// $XDG_STATE_HOME/orn-config (~/.local/state/orn-config when unset), made
// when first needed.  The path to use for a file name.
std::string Data_File(const char *name);
// That folder: "" for the working folder.
const std::string &Data_Folder();
// Decides again (tests change permissions and HOME).
void Data_Folder_Reset();

// Folders for the file dialogs: whether the user may write in one, the
// working folder, the home folder, and the folder a file lies in (absolute).
bool Folder_Writable(const std::string &folder);
std::string Current_Folder();
std::string Home_Folder();
std::string Folder_Of(const std::string &file);

// Makes each missing folder of path (0700 where the system has modes):
// false when one cannot be made.
bool Make_Folders(const std::string &path);

// A folder for this user's own files that nobody else may put anything
// into: made when missing (with the folders above it), or taken as it is
// when it belongs to this user, lets nobody else in (0700) and is no link.
// "" when it is fit to use, else the words that say what is wrong and what
// to do ("/tmp/x belongs to another user (uid 65534): remove it or ...").
std::string Private_Folder(const std::string &folder);

// The per-user folder for the program's state: $XDG_STATE_HOME/orn-config,
// else ~/.local/state/orn-config (the home folder from the user database
// when HOME is unset); %LOCALAPPDATA%\orn-config on Windows.  Not made here.
std::string State_Folder();

// The words when the per-user folder Data_Folder chose is not fit to use
// (Private_Folder), else "": the program says them and stops.
const std::string &Data_Folder_Problem();
// Makes folder the working folder: false when it cannot be entered.
bool Enter_Folder(const std::string &folder);
// A path made absolute against the working folder (as it is when absolute).
std::string Absolute_Path(const std::string &path);
