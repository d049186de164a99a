#include "servers/repositoryService/bax/storage/baxmanagerutils.h"

#include "servers/repositoryService/bax/storage/BaxFileSupport.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "common/logging/VorTraceDebugger.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/stat.h>

namespace baxmanagerutils {
namespace support {

VOR_LOGGER_REF(logger, "CLI.dpl.baxmanagerutils")

void logFailure(const char* scope, const std::string& message) { LOG4CXX_DEBUG(logger(), scope << ": " << message); }

ssize_t writeOnce(int fd, const char* data, size_t length) {
    ssize_t n;
    do {
        n = ::write(fd, data, length);
    } while (n < 0 && errno == EINTR);
    return n;
}

ssize_t readOnce(int fd, char* data, size_t length) {
    ssize_t n;
    do {
        n = ::read(fd, data, length);
    } while (n < 0 && errno == EINTR);
    return n;
}

}  // namespace support

using support::logFailure;
using support::OpenFile;

ACE_CString parseOutDir(const char* path) {
    VorTraceDebugger trace(support::logger(), "baxmanagerutils::parseOutDir()");
    if (!path) return ACE_CString();
    // The later separator of either kind; none counts as position 0.
    const std::string_view text(path);
    const size_t separator = text.find_last_of("\\/");
    const size_t position = separator == std::string_view::npos ? 0 : separator;
    return ACE_CString(path, position);
}

off_t fileSize(const ACE_CString& path) {
    static const char* const scope = "baxmanagerutils::fileSize()";
    VorTraceDebugger trace(support::logger(), scope);
    OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info;
    if (!file.isOpen() || ::fstat(file.fd(), &info) != 0) {
        logFailure(scope, std::string("Can not open: ") + path.c_str());
        return 0;
    }
    return info.st_size;
}

namespace {

// Creates one directory with mode 0700 (the process umask cannot widen it).
bool makeDirectory(const ACE_CString& path) {
    if (::mkdir(path.c_str(), 0700) != 0) return false;
    ::chmod(path.c_str(), 0700);
    return true;
}

}  // namespace

int assertPath(const ACE_CString& path) {
    static const char* const scope = "baxmanagerutils::assertPath()";
    VorTraceDebugger trace(support::logger(), scope);
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) return 1;
    if (makeDirectory(path)) return 0;

    // Missing parents are made from the top down.
    ACE_CString parent = parseOutDir(path.c_str());
    if (parent.length() == 0) return -1;
    int result = assertPath(parent);
    if (result < 0) return result;
    if (makeDirectory(path)) return 0;
    logFailure(scope, std::string("Could not create directory: ") + path.c_str());
    return -1;
}

int createFile(const ACE_CString& path, ACE_Message_Block* data, int openFlags) {
    static const char* const scope = "baxmanagerutils::createFile()";
    VorTraceDebugger trace(support::logger(), scope);
    // Linux adaptation: the flags are the O_ symbols (the Windows runtime's
    // numbers mean other things here); a new file is private from the start.
    OpenFile file(::open(path.c_str(), openFlags | O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    if (!file.isOpen()) {
        logFailure(scope, std::string("Can not create/open: ") + path.c_str());
        return -1;
    }
    int result = 0;
    const char* bytes = data ? data->rd_ptr() : nullptr;
    size_t left = data ? data->length() : 0;
    while (left > 0) {
        size_t piece = std::min(left, support::IO_PIECE);
        ssize_t written = support::writeOnce(file.fd(), bytes, piece);
        if (written < 0 || static_cast<size_t>(written) != piece) {
            logFailure(scope, std::string("Failed to write buffer") + path.c_str() + ", bytes" + std::to_string(piece));
            result = -1;
            break;
        }
        bytes += piece;
        left -= piece;
    }
    file.close();
    ::chmod(path.c_str(), 0600);
    return result;
}

int deleteFile(const ACE_CString& path) {
    static const char* const scope = "baxmanagerutils::deleteFile()";
    VorTraceDebugger trace(support::logger(), scope);
    // Linux adaptation: no mode 0777 first. Removal needs no write permission
    // on the file, and a failed removal would leave a world-writable file.
    if (::unlink(path.c_str()) == 0) return 0;
    logFailure(scope, std::string("Delete file failed: ") + path.c_str());
    return -1;
}

int copyFile(const ACE_CString& source, const ACE_CString& target) {
    VorTraceDebugger trace(support::logger(), "baxmanagerutils::copyFile()");
    OpenFile in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info;
    if (!in.isOpen() || ::fstat(in.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    OpenFile out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!out.isOpen()) return -1;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        ssize_t got = support::readOnce(in.fd(), buffer.data(), buffer.size());
        if (got < 0) return -1;
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            ssize_t written = support::writeOnce(out.fd(), buffer.data() + done, static_cast<size_t>(got - done));
            if (written <= 0) return -1;
            done += written;
        }
    }
    return out.close() == 0 ? 0 : -1;
}

int readFile(const ACE_CString& path, ACE_Message_Block** out) {
    static const char* const scope = "baxmanagerutils::readFile()";
    VorTraceDebugger trace(support::logger(), scope);
    // Non-blocking open: a FIFO or device in the tree must not stall a worker
    // on the open; it is not a file to hand out and is refused below.
    OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info;
    if (!file.isOpen() || ::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) {
        logFailure(scope, std::string("Can not open: ") + path.c_str());
        return -1;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    ACE_Message_Block* block = new (std::nothrow) SyncVorMessageBlock(size);
    *out = block;
    if (!block || !block->data_block() || block->size() < size) {
        logFailure(scope, std::string("Can not read file into memory (allocation problem): ") + path.c_str());
        if (block) block->release();
        *out = nullptr;
        return -1;
    }
    size_t done = 0;
    while (done < size) {
        ssize_t got = support::readOnce(file.fd(), block->wr_ptr(), std::min(size - done, support::IO_PIECE));
        // A read of 0 bytes before the size is reached means the file was
        // shortened meanwhile: a failure, since waiting for more would spin.
        if (got <= 0) {
            block->release();
            *out = nullptr;
            logFailure(scope, std::string("Can not read file (in the loop) into memory: ") + path.c_str());
            return -1;
        }
        block->wr_ptr(static_cast<size_t>(got));
        done += static_cast<size_t>(got);
    }
    return 0;
}

}  // namespace baxmanagerutils
