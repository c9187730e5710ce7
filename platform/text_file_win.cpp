// Small text files on Windows, with wide-character paths.
#include "platform/text_file.h"

#include "platform/win_text.h"

#include <climits>
#include <string>

#include <windows.h>

namespace {

HANDLE open_for(const std::string &path, DWORD access, DWORD disposition)
{
    // Others may read and write the file while it is open; the UTF-8 path is widened first.
    return CreateFileW(Win_Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The program's own file, never reached through a link: opened as it is
// (a link itself, not what it leads to) and refused when it is one.
HANDLE open_own(const std::string &path, DWORD access)
{
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself, so the attributes read below
    // show the reparse point; OPEN_ALWAYS creates the file when absent.
    HANDLE h = CreateFileW(Win_Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    if (h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

bool write_all(HANDLE h, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        // WriteFile takes a DWORD count, so a longer string goes out in pieces of at most
        // 0x10000000 bytes.
        DWORD chunk = text.size() - done > 0x10000000 ? 0x10000000 : (DWORD)(text.size() - done);
        DWORD n = 0;
        if (!WriteFile(h, text.data() + done, chunk, &n, nullptr) || n == 0)
            return false;
        done += n;
    }
    return true;
}

}  // namespace

bool Text_File_Replace(const char *name, const std::string &text)
{
    WIN32_FILE_ATTRIBUTE_DATA a;
    // An empty text for an existing non-folder whose size halves are both 0 needs no open at all.
    if (text.empty() && GetFileAttributesExW(Win_Wide(name).c_str(), GetFileExInfoStandard, &a) &&
        !(a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && a.nFileSizeLow == 0 && a.nFileSizeHigh == 0)
        return true;
    HANDLE h = open_own(name, GENERIC_WRITE);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // The handle starts at offset 0, so text overwrites the old bytes and SetEndOfFile then cuts
    // whatever followed; the file is never truncated first.
    bool ok = write_all(h, text) && SetEndOfFile(h);
    return CloseHandle(h) && ok;
}

bool Text_File_Append(const char *name, const std::string &text, FileOf whose)
{
    // The user's files may be links and are followed; the program's own go through open_own, which
    // refuses them.
    HANDLE h = whose == FileOf::program ? open_own(name, FILE_APPEND_DATA) : open_for(name, FILE_APPEND_DATA, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = write_all(h, text);
    return CloseHandle(h) && ok;
}

int Text_File_Read(const std::string &path, std::string &text, size_t limit)
{
    text.clear();
    HANDLE h = open_for(path, GENERIC_READ, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE)
        return 0;
    int result = 1;
    char chunk[65536];
    for (;;) {
        DWORD n = 0;
        // A read error returns 0, as when the file cannot be opened, though text keeps what was
        // read so far.
        if (!ReadFile(h, chunk, sizeof chunk, &n, nullptr)) {
            result = 0;
            break;
        }
        if (n == 0)
            break;
        text.append(chunk, n);
        // Reading stops at the first chunk that takes text past limit, so up to 64 KiB more than
        // limit may be held when -1 is returned.
        if (text.size() > limit) {
            result = -1;
            break;
        }
    }
    CloseHandle(h);
    return result;
}

bool Text_File_Save(const std::string &path, const std::string &text, std::string *why)
{
    // Turns a Windows error code into the system's message in UTF-8, or "error N" when there is
    // none; trailing CR, LF and full stops are trimmed.
    auto fail = [why](DWORD error) {
        if (why) {
            wchar_t *words = nullptr;
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, (LPWSTR)&words, 0, nullptr);
            *why = words ? Win_Utf8(words) : "error " + std::to_string(error);
            LocalFree(words);
            while (!why->empty() && (why->back() == '\n' || why->back() == '\r' || why->back() == '.'))
                why->pop_back();
        }
        return false;
    };
    // A name of its own beside the file: two saves never share one.
    static unsigned sCount = 0;
    std::string tmp;
    HANDLE h = INVALID_HANDLE_VALUE;
    // Names take the form path.~<process id>-<count>; CREATE_NEW fails on an existing name, so a
    // taken name moves on to the next count for up to 100 tries, while any other error ends the
    // save.
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        tmp = path + ".~" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++sCount);
        h = open_for(tmp, GENERIC_WRITE, CREATE_NEW);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return fail(GetLastError());
    }
    if (h == INVALID_HANDLE_VALUE)
        return fail(ERROR_FILE_EXISTS);
    // FlushFileBuffers puts the bytes on disk before the move makes them the file's.
    bool ok = write_all(h, text) && FlushFileBuffers(h);
    DWORD error = ok ? 0 : GetLastError();
    // The handle is closed even after a failed write, and error keeps the first failure's code.
    ok = CloseHandle(h) && ok;
    // MoveFileEx takes the place of an existing file in one step, where
    // rename would refuse.
    if (ok && !MoveFileExW(Win_Wide(tmp).c_str(), Win_Wide(path).c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        error = GetLastError();
    }
    if (!ok) {
        // The temporary file is removed on any failure, so none is left behind; the target is
        // replaced only by a successful move.
        DeleteFileW(Win_Wide(tmp).c_str());
        return fail(error ? error : ERROR_WRITE_FAULT);
    }
    return true;
}

long Text_File_Size(const char *name)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!name || !GetFileAttributesExW(Win_Wide(name).c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return -1;
    const unsigned long long size = ((unsigned long long)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    // Sizes past LONG_MAX are reported as LONG_MAX; long is 32 bits on Windows, so a 3 GiB file
    // reads as 2147483647.
    return size > (unsigned long long)LONG_MAX ? LONG_MAX : (long)size;
}
