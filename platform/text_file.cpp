#include "platform/text_file.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool write_all(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

bool write_file(const char *name, int flags, const std::string &text, bool cut_rest)
{
    int fd = open(name, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
    if (fd < 0)
        return false;
    bool ok = write_all(fd, text);
    if (cut_rest)
        ok = ftruncate(fd, (off_t)text.size()) == 0 && ok;
    return close(fd) == 0 && ok;
}

}  // namespace

bool Text_File_Replace(const char *name, const std::string &text)
{
    // Emptying a file that is empty already changes no byte: one look
    // instead of an open, a cut and a close (an exchange's diagnostic file
    // is emptied by every exchange that goes well).
    struct stat st;
    if (text.empty() && lstat(name, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        return true;
    // A link in its place is refused, not followed: these are the program's
    // own files, and a link there was put by someone else.
    return write_file(name, O_NOFOLLOW, text, true);
}

bool Text_File_Append(const char *name, const std::string &text, FileOf whose)
{
    return write_file(name, O_APPEND | (whose == FileOf::program ? O_NOFOLLOW : 0), text, false);
}

int Text_File_Read(const std::string &path, std::string &text, size_t limit)
{
    text.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return 0;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        text.append(chunk, (size_t)in.gcount());
        if (text.size() > limit)
            return -1;
    }
    return 1;
}

namespace {

// The file a path names, its links followed (a link stays a link and the
// file it leads to is replaced); the path itself when it is no link.
std::string link_target(const std::string &path)
{
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        char next[PATH_MAX];
        ssize_t n = readlink(target.c_str(), next, sizeof next - 1);
        if (n <= 0)
            break;
        std::string to(next, (size_t)n);
        size_t slash = target.find_last_of('/');
        if (to[0] != '/' && slash != std::string::npos)
            to = target.substr(0, slash + 1) + to;
        target = to;
    }
    return target;
}

// The mode a new file gets here: 0666 less the process's umask, read
// without changing it (another thread may be making a file meanwhile).
mode_t new_file_mode()
{
    mode_t mask = 022;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[128];
        unsigned m = 0;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &m) == 1) {
                mask = (mode_t)m;
                break;
            }
        std::fclose(f);
    }
    return 0666 & ~mask;
}

// Makes why the system's words for errno, when the caller asked for them.
bool fail(std::string *why, int error)
{
    if (why)
        *why = std::strerror(error);
    return false;
}

}  // namespace

bool Text_File_Save(const std::string &path, const std::string &text, std::string *why)
{
    const std::string target = link_target(path);
    // A file the user may not write stays as it is, as it would when
    // written in place.
    if (access(target.c_str(), F_OK) == 0 && access(target.c_str(), W_OK) != 0)
        return fail(why, errno);
    size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // A name of its own beside the target, so that the rename stays within
    // one file system and two saves never share a temporary file.
    std::string tmp = (slash == std::string::npos ? "" : target.substr(0, slash + 1)) + "." + base + ".XXXXXX";
    int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(why, errno);
    struct stat st;
    mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : new_file_mode();
    bool ok = fchmod(fd, mode) == 0;
    int error = ok ? 0 : errno;
    if (ok && !write_all(fd, text))
        ok = false, error = errno ? errno : EIO;
    if (ok && fsync(fd) != 0)
        ok = false, error = errno;
    if (close(fd) != 0 && ok)
        ok = false, error = errno;
    if (ok && rename(tmp.c_str(), target.c_str()) != 0)
        ok = false, error = errno;
    if (!ok) {
        unlink(tmp.c_str());
        return fail(why, error);
    }
    // The new name on disk too, not only the bytes.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

long Text_File_Size(const char *name)
{
    struct stat st;
    return stat(name, &st) == 0 ? (long)st.st_size : -1;
}
