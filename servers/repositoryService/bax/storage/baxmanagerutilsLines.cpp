// The line files of baxmanagerutils: the ".index" and ".persist" files.
#include "servers/repositoryService/bax/storage/baxmanagerutils.h"

#include "servers/repositoryService/bax/storage/BaxFileSupport.h"
#include "common/logging/VorTraceDebugger.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace baxmanagerutils {

namespace {

// Pieces of one read of a line file, through a buffer of 64,000 bytes.
constexpr size_t LINE_PIECE = 63999;

// Makes a rename in the directory survive a crash.
bool syncDirectory(const ACE_CString& directory) {
    support::OpenFile dir(::open(directory.length() ? directory.c_str() : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.isOpen() && ::fsync(dir.fd()) == 0 && dir.close() == 0;
}

}  // namespace

int writeLinesToFile(const ACE_CString& path, const std::vector<ACE_CString>& lines) {
    static const char* const scope = "baxmanagerutils::writeLinesToFile";
    VorTraceDebugger trace(support::logger(), scope);
    // Linux adaptation: the file is replaced, not truncated and rewritten in
    // place, so a failed write (a full disk) leaves the previous file whole
    // instead of only the lines written before the failure. The temporary
    // file lies beside it (same file system, so the rename is atomic).
    std::string temporary = std::string(path.c_str()) + ".XXXXXX";
    support::OpenFile file(::mkostemp(&temporary[0], O_CLOEXEC));
    if (!file.isOpen()) {
        support::logFailure(scope, std::string("Failed to open index file for write: ") + path.c_str());
        return -1;
    }
    bool written = true;
    for (const ACE_CString& line : lines) {
        std::string text(line.c_str(), line.length());
        text += "\r\n";
        ssize_t n = support::writeOnce(file.fd(), text.data(), text.size());
        if (n < 0 || static_cast<size_t>(n) != text.size()) {
            written = false;
            break;
        }
    }
    // Read-only before it takes the old file's place, so that the index is
    // never seen writable.
    written = written && ::fsync(file.fd()) == 0 && ::fchmod(file.fd(), 0400) == 0;
    written = file.close() == 0 && written;
    written = written && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written) {
        ::unlink(temporary.c_str());
        support::logFailure(scope, std::string("Failed to write to index file: ") + path.c_str());
        return -1;
    }
    syncDirectory(parseOutDir(path.c_str()));
    return 0;
}

std::vector<ACE_CString> readLinesFromFile(const ACE_CString& path, bool* failed) {
    static const char* const scope = "baxmanagerutils::readLinesFromFile()";
    VorTraceDebugger trace(support::logger(), scope);
    std::vector<ACE_CString> lines;
    if (failed) *failed = false;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return lines;
    support::OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen()) {
        support::logFailure(scope, std::string("Failed to open index file for read: ") + path.c_str());
        if (failed) *failed = true;
        return lines;
    }
    std::string buffer(LINE_PIECE + 1, '\0');
    std::string current;  // the line so far; it may span pieces
    for (;;) {
        ssize_t got = support::readOnce(file.fd(), &buffer[0], LINE_PIECE);
        if (got < 0) {
            support::logFailure(scope, std::string("Failed to read index file: ") + path.c_str());
            if (failed) *failed = true;
            return {};
        }
        if (got == 0) break;
        size_t start = 0;
        for (size_t i = 0; i < static_cast<size_t>(got); ++i) {
            if (buffer[i] != '\n') continue;
            current.append(buffer, start, i - start);
            // The CR may have ended the previous piece.
            if (!current.empty() && current.back() == '\r') current.pop_back();
            lines.emplace_back(current.c_str(), current.size());
            current.clear();
            start = i + 1;
        }
        current.append(buffer, start, static_cast<size_t>(got) - start);
    }
    if (!current.empty()) lines.emplace_back(current.c_str(), current.size());
    // Empty lines count only between other lines.
    while (!lines.empty() && lines.back().length() == 0) lines.pop_back();
    return lines;
}

}  // namespace baxmanagerutils
