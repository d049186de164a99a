#include "platform/desktop/desktop.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace desktop {

WindowLock::WindowLock(const std::string& title) : path_(uiFolder() + "/" + title + ".lock")
{
    // A holder removes the file before it lets go: a lock taken on a file
    // that is no longer the one under the name is taken again on the new one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return;
        }
        struct stat named {};
        struct stat locked {};
        if (::stat(path_.c_str(), &named) == 0 && ::fstat(fd, &locked) == 0 && named.st_dev == locked.st_dev &&
            named.st_ino == locked.st_ino) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

WindowLock::~WindowLock() { release(); }

void WindowLock::release()
{
    if (fd_ < 0)
        return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

StateFile::StateFile(const std::string& title) : path_(uiFolder() + "/" + title + ".state") {}

void StateFile::write(const std::vector<std::pair<std::string, std::string>>& items)
{
    std::string temporary = path_ + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& item : items)
            out << item.first << "=" << item.second << "\n";
        if (!out)
            return;
    }
    std::rename(temporary.c_str(), path_.c_str());
}

void StateFile::remove() { std::remove(path_.c_str()); }

}  // namespace desktop
