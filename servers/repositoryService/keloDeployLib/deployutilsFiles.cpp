// deployutils: files and directories.
#include "servers/repositoryService/keloDeployLib/deployutils.h"

#include "servers/repositoryService/keloDeployLib/DeployUtilsSupport.h"
#include "common/logging/VorTraceDebugger.h"

#include <ace/Message_Block.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>

namespace deployutils {

using support::logFailure;
using support::logger;
using support::OpenFile;
using support::str;

namespace {

const size_t COPY_PIECE = 64000;
const size_t STRING_PIECE = 63999;

// Writes all bytes, going on after a short write; the count written.
ssize_t writeAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// Reads up to size bytes, going on after a short read; -1 on an error.
ssize_t readAll(int fd, char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

ssize_t preadAll(int fd, char* data, size_t size, off_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// The entries of a directory but "." and ".."; false when it cannot be listed.
bool listDirectory(const ACE_CString& path, std::vector<std::string>& names) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return true;
}

ACE_CString join(const ACE_CString& directory, const std::string& name) {
    return directory + "/" + ACE_CString(name.c_str());
}

int32_t writeBytes(const char* scope, const ACE_CString& path, int flags, const char* data, size_t size) {
    OpenFile file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600));
    if (!file.isOpen()) {
        logFailure(scope, "Can not open: " + str(path));
        return DEPLOY_FAILED;
    }
    int32_t result = 0;
    if (writeAll(file.fd(), data, size) != static_cast<ssize_t>(size)) {
        logFailure(scope, "Failed to create " + str(path));
        result = DEPLOY_FAILED;
    }
    file.close();
    ::chmod(path.c_str(), 0775);
    return result;
}

}  // namespace

bool doesFileExist(const ACE_CString& path) {
    VorTraceDebugger trace(logger(), "deployutils::doesFileExist()");
    OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info;
    return file.isOpen() && ::fstat(file.fd(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool isDirEmpty(const ACE_CString& path) {
    VorTraceDebugger trace(logger(), "deployutils::isDirEmpty()");
    std::vector<std::string> names;
    if (!listDirectory(path, names)) return true;
    for (const std::string& name : names)
        if (name != ".lock") return false;
    return true;
}

int32_t deleteFile(const ACE_CString& path) {
    static const char* const scope = "deployutils::deleteFile()";
    VorTraceDebugger trace(logger(), scope);
    // Linux adaptation: no mode change first; removing a name needs rights
    // on the directory only, and a widened mode would outlive a failure.
    if (::unlink(path.c_str()) == 0) return 0;
    logFailure(scope, "Delete file failed: " + str(path));
    return DEPLOY_FAILED;
}

int32_t deleteDir(const ACE_CString& path, const ACE_CString& lastFile) {
    static const char* const scope = "deployutils::deleteDir()";
    VorTraceDebugger trace(logger(), scope);
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return DEPLOY_NOTHING_TO_DO;
    if (S_ISLNK(info.st_mode)) {
        // A link in the tree's place goes as a link; what it names stays.
        if (::unlink(path.c_str()) == 0) return 0;
        logFailure(scope, "Delete subtree failed: " + str(path) + ". Last error is: " + std::to_string(errno));
        return DEPLOY_FAILED;
    }
    std::vector<std::string> names;
    bool failed = !listDirectory(path, names);
    bool lastSeen = false;
    for (const std::string& name : names) {
        const ACE_CString entry = join(path, name);
        struct stat status;
        // An unpacked package may hold a symbolic link: it is removed as a
        // link and never followed out of the tree.
        if (::lstat(entry.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            if (deleteDir(entry, ACE_CString()) == DEPLOY_FAILED) failed = true;
            continue;
        }
        if (lastFile.length() > 0 && entry == lastFile) {
            lastSeen = true;
            continue;
        }
        if (::unlink(entry.c_str()) != 0) failed = true;
    }
    if (lastSeen && ::unlink(lastFile.c_str()) != 0) failed = true;
    if (!failed && ::rmdir(path.c_str()) == 0) return 0;
    logFailure(scope, "Delete subtree failed: " + str(path) + ". Last error is: " + std::to_string(errno));
    return DEPLOY_FAILED;
}

int32_t copyFile(const ACE_CString& source, const ACE_CString& target) {
    VorTraceDebugger trace(logger(), "deployutils::copyFile()");
    OpenFile in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (!in.isOpen() || ::fstat(in.fd(), &info) != 0 || !S_ISREG(info.st_mode)) return DEPLOY_FAILED;
    OpenFile out(::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 0777));
    if (!out.isOpen()) return DEPLOY_FAILED;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[COPY_PIECE]);
    if (!buffer) return DEPLOY_FAILED;
    for (;;) {
        const ssize_t got = readAll(in.fd(), buffer.get(), COPY_PIECE);
        if (got < 0) return DEPLOY_FAILED;
        if (got == 0) break;
        if (writeAll(out.fd(), buffer.get(), static_cast<size_t>(got)) != got) return DEPLOY_FAILED;
    }
    return out.close() == 0 ? 0 : DEPLOY_FAILED;
}

int32_t copyDir(const ACE_CString& source, const ACE_CString& target) {
    VorTraceDebugger trace(logger(), "deployutils::copyDir()");
    std::vector<std::string> names;
    listDirectory(source, names);
    for (const std::string& name : names) {
        if (name.compare(0, 4, ".nfs") == 0) continue;
        const ACE_CString from = join(source, name);
        const ACE_CString to = join(target, name);
        struct stat status;
        if (::stat(from.c_str(), &status) != 0) return DEPLOY_FAILED;
        int32_t result = 0;
        if (S_ISDIR(status.st_mode)) {
            if (assertPath(to, false) < 0) return DEPLOY_FAILED;
            // Linux adaptation: 0775, not 0664: a folder without the search
            // right cannot be filled by the copy below.
            ::chmod(to.c_str(), 0775);
            result = copyDir(from, to);
        } else {
            result = copyFile(from, to);
        }
        if (result == DEPLOY_FAILED) return result;
    }
    return 0;
}

int32_t appendFile(const ACE_CString& source, const ACE_CString& target) {
    static const char* const scope = "deployutils::appendFile()";
    VorTraceDebugger trace(logger(), scope);
    OpenFile in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.isOpen()) {
        logFailure(scope, "Can not open: " + str(source));
        return DEPLOY_FAILED;
    }
    OpenFile out(::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (!out.isOpen()) {
        logFailure(scope, "Can not open: " + str(target));
        return DEPLOY_FAILED;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[COPY_PIECE]);
    int32_t result = buffer ? 0 : DEPLOY_FAILED;
    while (result == 0) {
        const ssize_t got = readAll(in.fd(), buffer.get(), COPY_PIECE);
        if (got < 0 || writeAll(out.fd(), buffer.get(), static_cast<size_t>(got > 0 ? got : 0)) != got) {
            logFailure(scope, "Failed to append: " + str(source) + " to " + str(target));
            result = DEPLOY_FAILED;
        }
        if (got < static_cast<ssize_t>(COPY_PIECE)) break;
    }
    out.close();
    ::chmod(target.c_str(), 0664);
    return result;
}

int32_t createFile(const ACE_CString& path, const ACE_Message_Block* data) {
    static const char* const scope = "deployutils::createFile()";
    VorTraceDebugger trace(logger(), scope);
    // A read-only file can be replaced.
    if (support::pathExists(path)) ::chmod(path.c_str(), 0664);
    return writeBytes(scope, path, O_TRUNC, data ? data->rd_ptr() : "", data ? data->length() : 0);
}

int32_t appendToFile(const ACE_CString& path, const ACE_CString& text) {
    static const char* const scope = "deployutils::appendToFile()";
    VorTraceDebugger trace(logger(), scope);
    return writeBytes(scope, path, O_APPEND, text.c_str(), text.length());
}

int32_t appendToFile(const ACE_CString& path, const ACE_Message_Block* data) {
    static const char* const scope = "deployutils::appendToFile()";
    VorTraceDebugger trace(logger(), scope);
    return writeBytes(scope, path, O_APPEND, data ? data->rd_ptr() : "", data ? data->length() : 0);
}

int32_t readFile(const ACE_CString& path, ACE_Message_Block** out) {
    static const char* const scope = "deployutils::readFile()";
    VorTraceDebugger trace(logger(), scope);
    OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (!file.isOpen() || ::fstat(file.fd(), &info) != 0) {
        logFailure(scope, "Can not open: " + str(path));
        return DEPLOY_FAILED;
    }
    *out = nullptr;
    const size_t size = static_cast<size_t>(info.st_size);
    ACE_Message_Block* block = new (std::nothrow) ACE_Message_Block(size);
    if (!block || (size > 0 && !block->base())) {
        logFailure(scope, "Can not read file into memory: " + str(path));
        if (block) block->release();
        return DEPLOY_FAILED;
    }
    const ssize_t got = readAll(file.fd(), block->wr_ptr(), size);
    if (got != static_cast<ssize_t>(size)) {
        block->release();
        return DEPLOY_FAILED;
    }
    block->wr_ptr(size);
    *out = block;
    return 0;
}

int32_t readFile(int fd, ACE_Message_Block* block, long first, long end) {
    VorTraceDebugger trace(logger(), "deployutils::readFile()");
    if (!block || end < first) return DEPLOY_FAILED;
    const size_t wanted = std::min(static_cast<size_t>(end - first), block->space());
    const ssize_t got = preadAll(fd, block->wr_ptr(), wanted, first);
    // A failed read moves nothing and reports the failure code.
    if (got < 0) return DEPLOY_FAILED;
    block->wr_ptr(static_cast<size_t>(got));
    return 0;
}

int32_t readFile(int fd, char** out, long first, long end, long* bytesRead) {
    VorTraceDebugger trace(logger(), "deployutils::readFile()");
    if (end < first) return DEPLOY_FAILED;
    const size_t wanted = static_cast<size_t>(end - first);
    char* buffer = new (std::nothrow) char[wanted + 1];
    if (!buffer) return DEPLOY_FAILED;
    const ssize_t got = preadAll(fd, buffer, wanted, first);
    if (got < 0) {
        delete[] buffer;
        return DEPLOY_FAILED;
    }
    buffer[got] = '\0';
    *out = buffer;
    if (bytesRead) *bytesRead = static_cast<long>(got);
    return 0;
}

int32_t readFileToString(const ACE_CString& path, ACE_CString& text) {
    static const char* const scope = "deployutils::readFileToString()";
    VorTraceDebugger trace(logger(), scope);
    if (!support::pathExists(path)) return DEPLOY_FAILED;
    OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) {
        logFailure(scope, "Failed to open file: " + str(path) + ". Error is: " + str(systemError(errno)));
        return DEPLOY_FAILED;
    }
    std::string piece(STRING_PIECE, '\0');
    for (;;) {
        const ssize_t got = readAll(file.fd(), &piece[0], STRING_PIECE);
        if (got <= 0) break;
        // Each piece counts up to its first NUL.
        text += ACE_CString(piece.c_str(), std::strlen(std::string(piece.data(), got).c_str()));
        if (got < static_cast<ssize_t>(STRING_PIECE)) break;
    }
    return 0;
}

std::vector<ACE_CString> readLinesFromFile(const ACE_CString& path, bool* failed) {
    static const char* const scope = "deployutils::readLinesFromFile()";
    VorTraceDebugger trace(logger(), scope);
    std::vector<ACE_CString> lines;
    if (failed) *failed = false;
    if (!support::pathExists(path)) return lines;
    OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen()) {
        logFailure(scope, "Failed to open log file: " + str(path) + ". Error is: " + str(systemError(errno)));
        if (failed) *failed = true;
        return lines;
    }
    std::string all;
    std::string piece(COPY_PIECE, '\0');
    ssize_t got;
    while ((got = readAll(file.fd(), &piece[0], COPY_PIECE)) > 0) all.append(piece.data(), got);
    if (got < 0) {
        logFailure(scope, "Failed to read file: " + str(path) + ". Error is: " + str(systemError(errno)));
        if (failed) *failed = true;
        return lines;
    }
    std::vector<std::string> split;
    size_t start = 0;
    while (start <= all.size()) {
        const size_t end = all.find('\n', start);
        std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
        if (end == std::string::npos) {
            if (!line.empty()) split.push_back(line);
            break;
        }
        split.push_back(line);
        start = end + 1;
    }
    // Empty lines count only between other lines.
    while (!split.empty() && split.back().empty()) split.pop_back();
    for (const std::string& line : split) lines.push_back(ACE_CString(line.c_str(), line.size()));
    return lines;
}

namespace {

bool makeDirectory(const ACE_CString& path, bool inheritFlag) {
    if (::mkdir(path.c_str(), 0775) != 0) return false;
    ::chmod(path.c_str(), 0775);
    if (inheritFlag) setOwnerGroup(path, getOwnerGroup(parseOutDir(path.c_str())));
    return true;
}

}  // namespace

int32_t assertPath(const ACE_CString& path, bool inheritFlag) {
    static const char* const scope = "deployutils::assertPath()";
    VorTraceDebugger trace(logger(), scope);
    LOG4CXX_DEBUG(logger(), "Asserting directory: " << path.c_str() << ", inheritFlag " << (inheritFlag ? 1 : 0));
    if (support::pathExists(path)) return DEPLOY_NOTHING_TO_DO;
    if (makeDirectory(path, inheritFlag)) return 0;
    const ACE_CString parent = parseOutDir(path.c_str());
    if (parent.length() == 0) return -1;
    const int32_t result = assertPath(parent, inheritFlag);
    if (result < 0) return result;
    if (makeDirectory(path, inheritFlag)) return 0;
    logFailure(scope, "Could not create directory: " + str(path));
    return DEPLOY_CREATE_FAILED;
}

int getOwnerGroup(const ACE_CString&) {
    VorTraceDebugger trace(logger(), "deployutils::getOwnerGroup()");
    return 0;
}

int setOwnerGroup(const ACE_CString&, int) {
    VorTraceDebugger trace(logger(), "deployutils::setOwnerGroup()");
    return -1;
}

}  // namespace deployutils
