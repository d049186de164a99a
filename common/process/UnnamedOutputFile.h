#ifndef COMMON_PROCESS_UNNAMEDOUTPUTFILE_H
#define COMMON_PROCESS_UNNAMEDOUTPUTFILE_H

#include <sys/types.h>

#include <cstddef>
#include <string>

// A file without a name that a child process writes its output to, read
// back once the child has ended: mode 0600, in TMPDIR (else /tmp), gone
// with its descriptor. Made with O_TMPFILE where the file system has it,
// else made with a name (<fallbackPrefix>.XXXXXX) that is removed at once.
class UnnamedOutputFile {
public:
    explicit UnnamedOutputFile(const char* fallbackPrefix);
    ~UnnamedOutputFile();
    UnnamedOutputFile(const UnnamedOutputFile&) = delete;
    UnnamedOutputFile& operator=(const UnnamedOutputFile&) = delete;

    // -1 when no file could be made.
    int fd() const { return fd_; }
    // The octets written so far; 0 without a file.
    off_t size() const;
    // The first most octets ("" without a file).
    std::string head(size_t most) const;
    // The last most octets ("" without a file).
    std::string tail(size_t most) const;

private:
    std::string readAt(off_t start, size_t count) const;

    int fd_ = -1;
};

#endif
