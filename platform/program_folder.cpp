#include "platform/program_folder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool sInstalled = false;   // started from a Linux install: bin/ beside share/orn-config/
}

int Enter_Program_Folder()
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return -1;
    std::string path(exe, (size_t)n);
    std::string folder = path.substr(0, path.find_last_of('/'));
    if (folder.empty())
        folder = "/";
    // The build's tree holds help/ beside bin/.  An install holds
    // share/orn-config/ beside bin/: its pictures/ becomes the working
    // folder, so "..\help" and "..\Commands" lie beside it there
    // too, and the small files always go to the per-user folder.
    std::string shared = folder + "/../share/orn-config/pictures";
    sInstalled = access((folder + "/../help").c_str(), F_OK) != 0 && access(shared.c_str(), F_OK) == 0;
    if (sInstalled)
        folder = shared;
    return chdir(folder.c_str()) == 0 ? 0 : -1;
}

namespace {

bool sDecided = false;
std::string sFolder;    // "" for the working folder
std::string sProblem;   // why the per-user folder may not be used; "" when it may

// The user's home folder: $HOME, else the user database's.
std::string home_folder()
{
    const char *home = std::getenv("HOME");
    if (home && *home == '/')
        return home;
    const passwd *pw = getpwuid(getuid());
    return pw && pw->pw_dir && *pw->pw_dir == '/' ? std::string(pw->pw_dir) : std::string();
}

}  // namespace

std::string State_Folder()
{
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return std::string(state) + "/orn-config";
    std::string home = home_folder();
    return home.empty() ? std::string() : home + "/.local/state/orn-config";
}

const std::string &Data_Folder()
{
    if (!sDecided) {
        sDecided = true;
        sFolder.clear();
        sProblem.clear();
        if (sInstalled || access(".", W_OK) != 0) {
            sFolder = State_Folder();
            sProblem = Private_Folder(sFolder);
        }
    }
    return sFolder;
}

const std::string &Data_Folder_Problem()
{
    Data_Folder();
    return sProblem;
}

std::string Data_File(const char *name)
{
    const std::string &folder = Data_Folder();
    return folder.empty() ? std::string(name) : folder + "/" + name;
}

void Data_Folder_Reset()
{
    sDecided = false;
}

bool Folder_Writable(const std::string &folder)
{
    return !folder.empty() && access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string Current_Folder()
{
    char here[PATH_MAX];
    return getcwd(here, sizeof here) ? std::string(here) : std::string(".");
}

std::string Home_Folder()
{
    std::string home = home_folder();
    return home.empty() ? std::string("/") : home;
}

std::string Folder_Of(const std::string &file)
{
    std::string path = file;
    if (path.empty() || path[0] != '/')
        path = Current_Folder() + "/" + path;
    size_t slash = path.find_last_of('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool Make_Folders(const std::string &path)
{
    for (size_t at = 1; at <= path.size(); ++at)
        if (at == path.size() || path[at] == '/')
            if (mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST)
                return false;
    return true;
}

std::string Private_Folder(const std::string &folder)
{
    if (folder.empty() || folder[0] != '/')
        return "no folder for this user's files: set HOME (or XDG_STATE_HOME) to a folder of your own";
    // The folders above it are made 0700 where missing; an existing one is
    // left as it is (the home folder is the user's to set).
    for (size_t at = 1; at < folder.size(); ++at)
        if (folder[at] == '/')
            mkdir(folder.substr(0, at).c_str(), 0700);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return folder + ": cannot be made (" + std::strerror(errno) + ")";
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0)
        return folder + ": cannot be looked at (" + std::strerror(errno) + ")";
    if (S_ISLNK(st.st_mode))
        return folder + " is a link, where the program keeps its own files in a folder of yours: remove the "
                        "link (rm " + folder + ") and start again";
    if (!S_ISDIR(st.st_mode))
        return folder + " is not a folder: remove it and start again";
    if (st.st_uid != getuid())
        return folder + " belongs to another user (uid " + std::to_string(st.st_uid) +
               "), who could change the program's files: have it removed and start again";
    if (st.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", (unsigned)(st.st_mode & 07777));
        return folder + " lets other users in (mode " + mode + "), who could change the program's files: "
                        "chmod 700 " + folder + " once you know nobody did, or remove it, and start again";
    }
    return "";
}

bool Enter_Folder(const std::string &folder)
{
    return chdir(folder.c_str()) == 0;
}

std::string Absolute_Path(const std::string &path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.string();
}
