#include "desktop.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace desktop {

WindowLock::WindowLock(const std::string& title)
{
    std::string path = uiFolder() + "/" + title + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

WindowLock::~WindowLock()
{
    if (fd_ >= 0)
        ::close(fd_);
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
