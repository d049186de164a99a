#ifndef BAX_BAXFILESUPPORT_H
#define BAX_BAXFILESUPPORT_H

#include <log4cxx/logger.h>

#include <string>
#include <unistd.h>

// What the file functions of baxmanagerutils share; not for other callers.
namespace baxmanagerutils {
namespace support {

// Pieces of one read or write: 10 MB.
constexpr size_t IO_PIECE = 10485760;

const log4cxx::LoggerPtr& logger();

// Logs "<scope>: <message>" at DEBUG.
void logFailure(const char* scope, const std::string& message);

// A descriptor closed when the holder goes; -1 holds nothing.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() { close(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }
    // 0, or -1 when the close failed (errno set).
    int close() {
        if (fd_ < 0) return 0;
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// A write of the whole range, repeated after EINTR only: the bytes written.
ssize_t writeOnce(int fd, const char* data, size_t length);
// A read of up to length bytes, repeated after EINTR: the bytes read, or -1.
ssize_t readOnce(int fd, char* data, size_t length);

}  // namespace support
}  // namespace baxmanagerutils

#endif
