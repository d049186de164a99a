#include "SDK/tools/vorping/DefaultCredential.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two short lines; anything beyond this is not a credential file.
constexpr size_t kMaxFileSize = 64 * 1024;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool isPrivateFileOfThisUser(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool readAll(int fd, std::string& content) {
    char buffer[4096];
    while (content.size() < kMaxFileSize) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        content.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// The next line of content from pos on, without its LF or CR LF.
std::string nextLine(const std::string& content, size_t& pos) {
    if (pos >= content.size()) {
        return "";
    }
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) {
        end = content.size();
    }
    std::string line = content.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

}  // namespace

std::string defaultCredentialPath(const std::string& installRoot) {
    if (installRoot.empty()) {
        return "";
    }
    return installRoot + "/conf/vorping.credential";
}

DefaultCredential readDefaultCredential(const std::string& installRoot) {
    DefaultCredential credential;
    credential.path = defaultCredentialPath(installRoot);
    if (credential.path.empty()) {
        return credential;
    }
    struct stat linkInfo {};
    if (::lstat(credential.path.c_str(), &linkInfo) != 0) {
        return credential;  // no file: the director refuses the empty credential
    }
    credential.state = DefaultCredential::State::Rejected;
    // O_NOFOLLOW refuses a link put there after the lstat; O_NONBLOCK keeps a
    // FIFO from blocking the open.
    FileDescriptor fd(::open(credential.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !isPrivateFileOfThisUser(info)) {
        return credential;
    }
    std::string content;
    if (!readAll(fd.get(), content)) {
        return credential;
    }
    size_t pos = 0;
    credential.userName = nextLine(content, pos);
    credential.password = nextLine(content, pos);
    credential.state = DefaultCredential::State::Read;
    return credential;
}
