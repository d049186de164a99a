#include "common/process/UnnamedOutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

int makeUnnamedFile(const char* fallbackPrefix) {
    const char* folder = std::getenv("TMPDIR");
    const std::string base = folder && *folder ? folder : "/tmp";
    int fd = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string pattern = base + "/" + fallbackPrefix + ".XXXXXX";
    fd = ::mkostemp(&pattern[0], O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

}  // namespace

UnnamedOutputFile::UnnamedOutputFile(const char* fallbackPrefix) : fd_(makeUnnamedFile(fallbackPrefix)) {}

UnnamedOutputFile::~UnnamedOutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

off_t UnnamedOutputFile::size() const {
    if (fd_ < 0) return 0;
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    return end > 0 ? end : 0;
}

std::string UnnamedOutputFile::head(size_t most) const {
    const off_t total = size();
    return readAt(0, static_cast<size_t>(total) < most ? static_cast<size_t>(total) : most);
}

std::string UnnamedOutputFile::tail(size_t most) const {
    const off_t total = size();
    const off_t start = static_cast<size_t>(total) > most ? total - static_cast<off_t>(most) : 0;
    return readAt(start, static_cast<size_t>(total - start));
}

std::string UnnamedOutputFile::readAt(off_t start, size_t count) const {
    std::string text(count, '\0');
    size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd_, &text[done], count - done, start + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    text.resize(done);
    return text;
}
