#include "platform/program_folder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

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
std::string sFolder;   // "" for the working folder

std::string per_user_folder()
{
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return std::string(state) + "/orn-config";
    const char *home = std::getenv("HOME");
    if (home && *home == '/')
        return std::string(home) + "/.local/state/orn-config";
    return "/tmp/orn-config-" + std::to_string(getuid()) + "/state";
}

}  // namespace

const std::string &Data_Folder()
{
    if (!sDecided) {
        sDecided = true;
        sFolder.clear();
        if (sInstalled || access(".", W_OK) != 0) {
            std::string folder = per_user_folder();
            if (Make_Folders(folder))
                sFolder = folder;
        }
    }
    return sFolder;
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
    const char *home = std::getenv("HOME");
    return home && *home == '/' ? std::string(home) : std::string("/");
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
