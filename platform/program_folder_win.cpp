// The program's folders on Windows, with wide-character paths throughout.
#include "platform/program_folder.h"

#include "platform/win_text.h"

#include <string>
#include <vector>

#include <windows.h>

namespace {

bool sDecided = false;
std::string sFolder;       // "" for the working folder
std::string sProblem;      // why the per-user folder may not be used; "" when it may
bool sInstalled = false;   // started from an installed tree (its uninstaller beside bin\)

bool separator(char c) { return c == '\\' || c == '/'; }

std::string environment(const wchar_t *name)
{
    const wchar_t *value = _wgetenv(name);
    return value ? Win_Utf8(value) : "";
}

bool is_folder(const std::string &path)
{
    DWORD a = GetFileAttributesW(Win_Wide(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Access rights are the file system's to judge: a file is made and
// removed again.
bool can_write_in(const std::string &folder)
{
    std::string probe = folder + "\\.orn-write-probe-" + std::to_string(GetCurrentProcessId());
    HANDLE h = CreateFileW(Win_Wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

std::string per_user_folder()
{
    std::string local = environment(L"LOCALAPPDATA");
    if (!local.empty())
        return local + "\\orn-config";
    std::string profile = environment(L"USERPROFILE");
    if (!profile.empty())
        return profile + "\\AppData\\Local\\orn-config";
    return environment(L"TEMP") + "\\orn-config";
}

std::string full_path(const std::string &path)
{
    std::wstring wide = Win_Wide(path);
    DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::vector<wchar_t> out(n + 1);
    DWORD got = GetFullPathNameW(wide.c_str(), (DWORD)out.size(), out.data(), nullptr);
    return got == 0 || got >= out.size() ? path : Win_Utf8(out.data(), (long)got);
}

}  // namespace

int Enter_Program_Folder()
{
    std::vector<wchar_t> exe(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, exe.data(), (DWORD)exe.size());
        if (n == 0)
            return -1;
        if (n < exe.size())
            break;
        exe.resize(exe.size() * 2);
        if (exe.size() > 32768)
            return -1;
    }
    std::wstring path(exe.data());
    size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos)
        return -1;
    std::wstring folder = path.substr(0, cut);
    // An installed program's folder is no place for the user's files, even
    // where the user may write there: they go to the per-user folder.  A
    // portable copy (no uninstaller) keeps them beside itself.
    sInstalled = GetFileAttributesW((folder + L"\\..\\Uninstall.exe").c_str()) != INVALID_FILE_ATTRIBUTES;
    if (folder.size() == 2 && folder[1] == L':')
        folder += L'\\';   // "C:" alone means the drive's working folder
    return SetCurrentDirectoryW(folder.c_str()) ? 0 : -1;
}

std::string State_Folder()
{
    return per_user_folder();
}

const std::string &Data_Folder()
{
    if (!sDecided) {
        sDecided = true;
        sFolder.clear();
        sProblem.clear();
        if (sInstalled || !can_write_in(".")) {
            sFolder = per_user_folder();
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

// The per-user folders of Windows let only their user (and the system's
// administrators) in; a folder here must be a folder, not a link (a
// reparse point) to somewhere else.
std::string Private_Folder(const std::string &folder)
{
    if (folder.empty())
        return "no folder for this user's files: set LOCALAPPDATA to a folder of your own";
    Make_Folders(folder);
    DWORD attributes = GetFileAttributesW(Win_Wide(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return folder + ": cannot be made";
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return folder + " is a link, where the program keeps its own files in a folder of yours: remove the link "
                        "and start again";
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return folder + " is not a folder: remove it and start again";
    return "";
}

std::string Data_File(const char *name)
{
    const std::string &folder = Data_Folder();
    return folder.empty() ? std::string(name) : folder + "\\" + name;
}

void Data_Folder_Reset()
{
    sDecided = false;
}

bool Folder_Writable(const std::string &folder)
{
    return !folder.empty() && is_folder(folder) && can_write_in(folder);
}

std::string Current_Folder()
{
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0)
        return ".";
    std::vector<wchar_t> here(n + 1);
    DWORD got = GetCurrentDirectoryW((DWORD)here.size(), here.data());
    return got == 0 || got >= here.size() ? std::string(".") : Win_Utf8(here.data(), (long)got);
}

std::string Home_Folder()
{
    std::string profile = environment(L"USERPROFILE");
    return profile.empty() ? std::string("C:\\") : profile;
}

std::string Folder_Of(const std::string &file)
{
    std::string path = full_path(file.empty() ? "." : file);
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos)
        return path;
    std::string folder = path.substr(0, cut);
    if (folder.size() == 2 && folder[1] == ':')
        folder += '\\';
    return folder;
}

bool Make_Folders(const std::string &path)
{
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && !separator(path[at]))
            continue;
        std::string prefix = path.substr(0, at);
        if (prefix.back() == ':' || separator(prefix.back()) || is_folder(prefix))
            continue;   // a drive, a UNC root's parts, or there already
        CreateDirectoryW(Win_Wide(prefix).c_str(), nullptr);
    }
    return is_folder(path);
}

bool Enter_Folder(const std::string &folder)
{
    return SetCurrentDirectoryW(Win_Wide(folder).c_str()) != 0;
}

std::string Absolute_Path(const std::string &path)
{
    return full_path(path);
}
