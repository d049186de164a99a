/*
 * Replaces a small record file as a whole and reads it back. init must run first, as it sets the
 * paths that the other two operations use. persist fills the temporary file, syncs it, renames it
 * over the data file and syncs the directory; recover clears a left-over temporary file and loads
 * the data file into one block. Errors are thrown inside guarded lambdas, come out as return codes
 * and are logged at WARN, apart from a missing data file.
 */
#include "common/persist/VorPersister.h"

#include "common/logging/ErrorLog.h"
#include "base/TextUtil.h"
#include "common/files/VorDirectoryCreator.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/Guard_T.h>
#include <ace/Message_Block.h>
#include <log4cxx/logger.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Also raised when fsync of the temporary file fails, since both mean the record may not be on
// disk.
constexpr int32_t CLOSE_FAILED = static_cast<int32_t>(0x8d00f619);
constexpr int32_t SHORT_WRITE = static_cast<int32_t>(0x8d00f61a);
// Also covers a failed directory sync, in which case the new record already stands under the data
// file's name.
constexpr int32_t RENAME_FAILED = static_cast<int32_t>(0x8d00f61b);
constexpr int32_t TEMPORARY_NOT_REMOVED = static_cast<int32_t>(0x8d00f61c);
constexpr int32_t SHORT_READ = static_cast<int32_t>(0x8d00f61d);
constexpr int32_t TEMPORARY_NOT_OPENED = static_cast<int32_t>(0x8d00f620);
constexpr int32_t DATA_NOT_OPENED = static_cast<int32_t>(0x8d00f621);
// Normal at a first start, so recover returns it without logging a warning.
constexpr int32_t NO_DATA_FILE = static_cast<int32_t>(0x8d00f623);

// A record holds state, so its file is never readable by others.
constexpr mode_t RECORD_FILE_MODE = 0600;

VOR_LOGGER(vorPersisterLogger, "servers.common.persist.VorPersister")

ACE_CString systemErrorText() { return ACE_CString(std::strerror(errno)); }

bool persisterExists(const ACE_CString& path) {
    // lstat does not follow a symbolic link, so a link counts as present even when its target is
    // gone. Any lstat failure counts as absent.
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Closes a descriptor that an error path leaves behind; the orderly close is checked by the caller.
class OpenFile {
public:
    // Takes over the descriptor. A negative one is allowed, so the result of open can be passed
    // straight in and tested through fd().
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return fd_; }
    // Closes now and reports the result (0 or -1 with errno set).
    int close() {
        int fd = fd_;
        // Forgotten first, so the destructor cannot close the same number again, whatever close
        // returns.
        fd_ = -1;
        return ::close(fd);
    }

private:
    int fd_;
};

// Returns fewer bytes than length when a write fails or makes no progress; the caller compares the
// counts to find out.
size_t writeAll(int fd, const char* data, size_t length) {
    size_t written = 0;
    while (written < length) {
        ssize_t n = ::write(fd, data + written, length - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    return written;
}

// Goes on after signals and partial reads. A count below length means the file ended early or a
// read failed.
size_t readAll(int fd, char* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        ssize_t n = ::read(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

// Makes the rename itself survive a crash.
int syncDirectory(const ACE_CString& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    OpenFile file(fd);
    // On this path the descriptor is closed by the destructor of file.
    if (::fsync(fd) != 0) return -1;
    return file.close();
}

}  // namespace

// The mode holds from the start, so it is defined even before init narrows it.
VorPersister::VorPersister() : fileMode_(RECORD_FILE_MODE) {
    LOG4CXX_DEBUG(vorPersisterLogger(), "VorPersister::VorPersister enter");
    LOG4CXX_DEBUG(vorPersisterLogger(), "VorPersister::VorPersister exit");
}

VorPersister::~VorPersister() = default;

int32_t VorPersister::init(const ACE_CString& name, const ACE_CString& directory, mode_t fileMode,
                           mode_t directoryMode) {
    LOG4CXX_DEBUG(vorPersisterLogger(), "VorPersister::init enter");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        directory_ = directory;
        dataPath_ = directory + "/" + name;
        // In the same directory as the data file, because rename replaces a file atomically only
        // within one file system.
        temporaryPath_ = dataPath_ + ".tmp";
        // Masking keeps owner bits only: 0644 becomes 0600, and 0400 stays 0400.
        fileMode_ = fileMode & RECORD_FILE_MODE;
        return VorDirectoryCreator::createDirectories(directory, directoryMode);
    });
    if (result < 0) vor::logLastError(vorPersisterLogger(), log4cxx::Level::getWarn());
    LOG4CXX_DEBUG(vorPersisterLogger(), "VorPersister::init exit");
    return result;
}

int32_t VorPersister::recover(ACE_Message_Block*& record) {
    LOG4CXX_DEBUG(vorPersisterLogger(), "VorPersister::recover enter");
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(lock_);
    // 1 is not an error code of this class: nothing was touched and nothing is logged.
    if (!guard.locked()) return 1;
    // Set inside the lambda to tell an empty file from a loaded record, as both return 0.
    bool nothingRecorded = false;
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        // A temporary file is what an unfinished persist left; the data file is still whole.
        if (persisterExists(temporaryPath_) && ::unlink(temporaryPath_.c_str()) != 0)
            vor::throwError(TEMPORARY_NOT_REMOVED, "", VOR_LOCATION, vor::ArgList{temporaryPath_, systemErrorText()});
        if (!persisterExists(dataPath_)) vor::throwError(NO_DATA_FILE, "", VOR_LOCATION, vor::ArgList{dataPath_});

        OpenFile file(::open(dataPath_.c_str(), O_RDONLY | O_CLOEXEC));
        if (file.fd() < 0)
            vor::throwError(DATA_NOT_OPENED, "", VOR_LOCATION, vor::ArgList{dataPath_, systemErrorText()});
        struct stat info;
        size_t size = ::fstat(file.fd(), &info) == 0 ? static_cast<size_t>(info.st_size) : 0;
        // record is left as the caller passed it, so a caller that starts with null can tell by it
        // that nothing was recorded.
        if (size == 0) {
            if (file.close() != 0)
                vor::throwError(CLOSE_FAILED, "", VOR_LOCATION, vor::ArgList{dataPath_, systemErrorText()});
            nothingRecorded = true;
            return 0;
        }

        record = new ACE_Message_Block(size);
        size_t done = readAll(file.fd(), record->wr_ptr(), size);
        // readAll fills the buffer without the block knowing; this makes the bytes readable
        // through length().
        record->wr_ptr(done);
        // A partial record is never handed out: the block is released and the caller's pointer
        // reset before the error is thrown.
        if (done != size) {
            record->release();
            record = nullptr;
            vor::throwError(SHORT_READ, "", VOR_LOCATION, vor::ArgList{toString(size), dataPath_});
        }
        if (file.close() != 0) {
            // Taken before the block is released, because freeing memory may change errno.
            ACE_CString reason = systemErrorText();
            record->release();
            record = nullptr;
            vor::throwError(CLOSE_FAILED, "", VOR_LOCATION, vor::ArgList{dataPath_, reason});
        }
        return 0;
    });
    // A first start has no data file yet; that is no reason to warn.
    if (result < 0 && result != NO_DATA_FILE) vor::logLastError(vorPersisterLogger(), log4cxx::Level::getWarn());
    if (nothingRecorded)
        LOG4CXX_DEBUG(vorPersisterLogger(), "VorPersister::recover exit - no recovery");
    else
        LOG4CXX_DEBUG(vorPersisterLogger(), "VorPersister::recover exit");
    return result;
}

int32_t VorPersister::persist(const ACE_Message_Block* record) {
    LOG4CXX_DEBUG(vorPersisterLogger(), "VorPersister::persist enter");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        // O_TRUNC drops whatever an earlier unfinished persist left, so old bytes cannot trail a
        // shorter record.
        OpenFile file(::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, RECORD_FILE_MODE));
        if (file.fd() < 0)
            vor::throwError(TEMPORARY_NOT_OPENED, "", VOR_LOCATION, vor::ArgList{temporaryPath_, systemErrorText()});
        // The new record never gets wider permissions than the one it replaces.
        mode_t mode = fileMode_;
        struct stat previous;
        // With fileMode_ 0600 and a data file of 0400 the new file gets 0400. At the first persist
        // there is no data file and fileMode_ is used as it is.
        if (::stat(dataPath_.c_str(), &previous) == 0) mode &= previous.st_mode & 0777;
        (void)::fchmod(file.fd(), mode);

        // A null record has a total of 0 and produces an empty file, which recover reads as
        // nothing recorded.
        size_t total = record ? record->total_length() : 0;
        size_t written = 0;
        for (const ACE_Message_Block* block = record; block; block = block->cont())
            written += writeAll(file.fd(), block->rd_ptr(), block->length());
        // writeAll never reports more than it was given, so the sum equals the total only when
        // each block went out whole. The error leaves the data file as it was.
        if (written != total)
            vor::throwError(SHORT_WRITE, "", VOR_LOCATION, vor::ArgList{toString(total), temporaryPath_});

        // The record must be on disk before the rename makes it the data file,
        // or a crash could leave a renamed but empty or partial data file.
        if (::fsync(file.fd()) != 0 || file.close() != 0)
            vor::throwError(CLOSE_FAILED, "", VOR_LOCATION, vor::ArgList{temporaryPath_, systemErrorText()});
        // The directory is synced only after a successful rename. Up to the rename, a failure
        // leaves the previous record in place.
        if (::rename(temporaryPath_.c_str(), dataPath_.c_str()) != 0 || syncDirectory(directory_) != 0)
            vor::throwError(RENAME_FAILED, "", VOR_LOCATION,
                            vor::ArgList{temporaryPath_, dataPath_, systemErrorText()});
        return 0;
    });
    if (result < 0) vor::logLastError(vorPersisterLogger(), log4cxx::Level::getWarn());
    LOG4CXX_DEBUG(vorPersisterLogger(), "VorPersister::persist exit");
    return result;
}
