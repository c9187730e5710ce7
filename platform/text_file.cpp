#include "platform/text_file.h"

#include <cerrno>
#include <cstdio>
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
    if (text.empty() && stat(name, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        return true;
    return write_file(name, 0, text, true);
}

bool Text_File_Append(const char *name, const std::string &text)
{
    return write_file(name, O_APPEND, text, false);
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

bool Text_File_Save(const std::string &path, const std::string &text)
{
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

long Text_File_Size(const char *name)
{
    struct stat st;
    return stat(name, &st) == 0 ? (long)st.st_size : -1;
}
