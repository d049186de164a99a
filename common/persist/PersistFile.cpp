/*
 * Moves byte ranges between one file descriptor and message blocks, hiding partial transfers and
 * signals from the caller. open must come first and sets the name that error texts and remove use;
 * that name outlives close, so a closed file can still be deleted. read and write first place the
 * descriptor through seekTo unless told to go on from where it stands, and both leave the position
 * just after the bytes transferred. Failures are thrown with the system's text or the figures of
 * the transfer as arguments.
 */
#include "common/persist/PersistFile.h"

#include "common/persist/PersistFileErrors.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "base/TextUtil.h"
#include "base/VorException.h"

#include <ace/Message_Block.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

// Owner read and write only; open also uses it as the mask that narrows existing files.
const mode_t FILE_MODE = 0600;

// Uses the pointer returned by the GNU strerror_r, which may point to a static text and leave
// buffer unused.
ACE_CString systemErrorText(int error) {
    char buffer[256];
    return ACE_CString(strerror_r(error, buffer, sizeof(buffer)));
}

ACE_CString persistFileDecimal(uint64_t value) { return toString(static_cast<unsigned long long>(value)); }

// Opens an existing file, or creates it when there is none; created tells which.
int openOrCreate(const char* name, int flags, bool& created) {
    // The plain open comes first and the creating one uses O_EXCL, so created is true only when
    // this call made the file. open relies on that to choose between setting the mode and
    // narrowing it.
    for (;;) {
        int fd = ::open(name, flags);
        if (fd >= 0 || errno != ENOENT) {
            created = false;
            return fd;
        }
        fd = ::open(name, flags | O_CREAT | O_EXCL, FILE_MODE);
        if (fd >= 0 || errno != EEXIST) {
            created = true;
            return fd;
        }
        // Another process created it in between: open what is there now.
    }
}

// The block's size is checked because a failed buffer allocation in ACE may show up only as a
// block smaller than asked. Callers can therefore fill length bytes without a further check.
ACE_Message_Block* newBlock(uint32_t length, const ACE_CString& kind) {
    ACE_Message_Block* block =
        kind == "sync" ? new SyncVorMessageBlock(static_cast<size_t>(length)) : new ACE_Message_Block(length);
    if (block->size() < length) {
        block->release();
        throw std::bad_alloc();
    }
    return block;
}

// The pieces of the chain's first length bytes, empty blocks left out.
std::vector<iovec> piecesOf(const ACE_Message_Block* chain, uint32_t length) {
    // For blocks "abc", "", "defg" and a length of 5 this gives two pieces of 3 and 2 bytes. Empty
    // blocks must stay out: a batch made only of them would make writev return 0, which writeAll
    // takes as a failure.
    std::vector<iovec> pieces;
    size_t left = length;
    for (const ACE_Message_Block* block = chain; block && left > 0; block = block->cont()) {
        size_t take = std::min(block->length(), left);
        if (take == 0) continue;
        pieces.push_back(iovec{block->rd_ptr(), take});
        left -= take;
    }
    return pieces;
}

// Writes every piece in batches of at most IOV_MAX, resuming after partial
// writes; returns the bytes that went out before a failure.
uint64_t writeAll(int fd, std::vector<iovec>& pieces) {
    uint64_t written = 0;
    size_t first = 0;
    while (first < pieces.size()) {
        int count = static_cast<int>(std::min<size_t>(pieces.size() - first, IOV_MAX));
        ssize_t n = ::writev(fd, &pieces[first], count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<uint64_t>(n);
        size_t done = static_cast<size_t>(n);
        // Skips the pieces that went out whole, then trims the one cut in the middle. With pieces
        // of 3, 4 and 3 bytes and 5 written, the first is passed and the second goes on 2 bytes in
        // with 2 left.
        while (first < pieces.size() && done >= pieces[first].iov_len) {
            done -= pieces[first].iov_len;
            ++first;
        }
        if (done > 0) {
            pieces[first].iov_base = static_cast<char*>(pieces[first].iov_base) + done;
            pieces[first].iov_len -= done;
        }
    }
    return written;
}

}  // namespace

PersistFile::~PersistFile() {
    if (fd_ >= 0) ::close(fd_);
}

void PersistFile::open(const ACE_CString& name, bool writeThrough) {
    if (fd_ >= 0) {
        ::close(fd_);
        // Cleared before the new attempt, so a failed open leaves the object closed and not
        // holding a stale descriptor.
        fd_ = -1;
    }
    name_ = name;
    int flags = O_RDWR | O_CLOEXEC | (writeThrough ? O_DSYNC : 0);
    bool created = false;
    int fd = openOrCreate(name.c_str(), flags, created);
    if (fd < 0)
        vor::throwError(persist_error::OPEN_FAILED, "", VOR_LOCATION, vor::ArgList{name, systemErrorText(errno)});
    fd_ = fd;
    // Set after opening: a creation mode would be cut by the umask.
    struct stat status;
    if (::fstat(fd_, &status) == 0) {
        size_ = static_cast<uint64_t>(status.st_size);
        // An existing 0664 becomes 0600 and 0400 stays 0400, since masking can only take bits
        // away.
        mode_t mode = created ? FILE_MODE : (status.st_mode & FILE_MODE);
        if ((status.st_mode & 07777) != mode) (void)::fchmod(fd_, mode);
    }
    if (writeThrough) (void)::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
}

void PersistFile::close() {
    if (fd_ < 0) return;
    int fd = fd_;
    // Forgotten before the call, because Linux frees the descriptor even when close reports an
    // error; a second close could hit an unrelated file.
    fd_ = -1;
    if (::close(fd) != 0)
        vor::throwError(persist_error::CLOSE_FAILED, "", VOR_LOCATION, vor::ArgList{name_, systemErrorText(errno)});
}

void PersistFile::remove() {
    if (::unlink(name_.c_str()) != 0)
        vor::throwError(persist_error::DELETE_FAILED, "", VOR_LOCATION, vor::ArgList{name_, systemErrorText(errno)});
}

uint64_t PersistFile::position() const {
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    return at < 0 ? 0 : static_cast<uint64_t>(at);
}

bool PersistFile::seekTo(uint64_t offset) {
    off_t current = ::lseek(fd_, 0, SEEK_CUR);
    if (current < 0)
        vor::throwError(persist_error::SEEK_FAILED, "", VOR_LOCATION,
                        vor::ArgList{persistFileDecimal(offset), name_, systemErrorText(errno)});
    const uint64_t at = static_cast<uint64_t>(current);
    if (at == offset) return false;
    // Standing at 10, a target of 7 is an absolute move to 7 and a target of 15 a relative move of
    // 5. This distance, not the target, is what the error reports.
    const uint64_t moved = offset < at ? offset : offset - at;
    off_t result = -1;
    errno = EINVAL;  // an offset beyond off_t cannot be handed to the move
    if (moved <= static_cast<uint64_t>(LLONG_MAX))
        result = ::lseek(fd_, static_cast<off_t>(moved), offset < at ? SEEK_SET : SEEK_CUR);
    if (result < 0)
        vor::throwError(persist_error::SEEK_FAILED, "", VOR_LOCATION,
                        vor::ArgList{persistFileDecimal(moved), name_, systemErrorText(errno)});
    return true;
}

void PersistFile::seekToEnd() {
    if (::lseek(fd_, 0, SEEK_END) < 0)
        vor::throwError(persist_error::SEEK_FAILED, "", VOR_LOCATION,
                        vor::ArgList{"0", name_, systemErrorText(errno)});
}

void PersistFile::seek(int64_t offset, int whence) {
    if (::lseek(fd_, static_cast<off_t>(offset), whence) < 0)
        vor::throwError(persist_error::SEEK_FAILED, "", VOR_LOCATION,
                        vor::ArgList{toString(static_cast<long long>(offset)), name_, systemErrorText(errno)});
}

uint64_t PersistFile::sizeNow() {
    refreshSize();
    return size_;
}

void PersistFile::refreshSize() {
    struct stat status;
    // When fstat fails, size_ keeps the last value seen. Writes do not update it either.
    if (::fstat(fd_, &status) == 0) size_ = static_cast<uint64_t>(status.st_size);
}

void PersistFile::read(uint64_t offset, uint32_t length, ACE_Message_Block*& block, const ACE_CString& kind) {
    if (offset != CURRENT_POSITION) seekTo(offset);
    // Kept before reading, as the position moves with the bytes and the range check below needs
    // the start.
    const uint64_t start = offset != CURRENT_POSITION ? offset : position();
    block = newBlock(length, kind);
    // A single read stops at about 2 GiB and at signals: go on until the
    // range is in or the file has no more.
    size_t got = 0;
    while (got < length) {
        ssize_t n = ::read(fd_, block->wr_ptr() + got, length - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    // Advanced on a short read too, so the block's length tells how many bytes arrived.
    block->wr_ptr(got);
    if (got == length) return;

    refreshSize();
    const uint64_t at = position();
    // In a 10-byte file, 4 bytes from offset 8 would end at 12, so the error is READ_PAST_END with
    // size 10 and position 10. A range that fits but stopped early is SHORT_READ.
    if (start + length > size_)
        vor::throwError(persist_error::READ_PAST_END, "", VOR_LOCATION,
                        vor::ArgList{persistFileDecimal(size_), persistFileDecimal(at), name_});
    vor::throwError(persist_error::SHORT_READ, "", VOR_LOCATION, vor::ArgList{persistFileDecimal(length), persistFileDecimal(at), name_});
}

void PersistFile::write(uint64_t offset, uint32_t length, const ACE_Message_Block* chain) {
    // Checked before the seek, so a refused write leaves the position alone too. A null chain
    // counts as 0 bytes and is accepted for length 0.
    const size_t total = chain ? chain->total_length() : 0;
    if (total < length)
        vor::throwError(persist_error::CHAIN_TOO_SHORT, "", VOR_LOCATION,
                        vor::ArgList{persistFileDecimal(length), persistFileDecimal(total)});
    if (offset != CURRENT_POSITION) seekTo(offset);
    std::vector<iovec> pieces = piecesOf(chain, length);
    // Bytes that went out before the failure stay in the file, and the position reported is where
    // they end.
    if (writeAll(fd_, pieces) != length)
        vor::throwError(persist_error::SHORT_WRITE, "", VOR_LOCATION,
                        vor::ArgList{persistFileDecimal(length), persistFileDecimal(position()), name_});
}
