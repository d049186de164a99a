#ifndef KELODEPLOY_DEPLOYUTILSSUPPORT_H
#define KELODEPLOY_DEPLOYUTILSSUPPORT_H

#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <string>
#include <unistd.h>

// What the deployutils files share: their logger, the DEBUG form of a
// failure, and a descriptor closed with its scope.
namespace deployutils {
namespace support {

log4cxx::LoggerPtr logger();
// "<scope>: <message>" at DEBUG.
void logFailure(const char* scope, const std::string& message);
inline std::string str(const ACE_CString& text) { return std::string(text.c_str(), text.length()); }
bool pathExists(const ACE_CString& path);
// The position of the later of the last "\" and the last "/"; npos for none.
size_t lastSeparator(const std::string& text);

class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() { close(); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    int close() {
        const int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

}  // namespace support
}  // namespace deployutils

#endif
