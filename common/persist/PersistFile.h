#ifndef COMMON_PERSISTFILE_H
#define COMMON_PERSISTFILE_H

#include <ace/SString.h>

#include <cstdint>

class ACE_Message_Block;

// One file of the persistence layer, read and written as byte ranges of
// message blocks at 64-bit offsets or at the current position. It is the
// shared core of the media elements of the block stores and of the replay
// log. Failures are raised as VorException with the codes of
// PersistFileErrors.h. Not synchronised: its owner serialises the calls.
class PersistFile {
public:
    // The offset that means "where the file stands now".
    static constexpr uint64_t CURRENT_POSITION = ~uint64_t(0);

    PersistFile() = default;
    // Closes the file when it is still open, dropping any failure.
    ~PersistFile();
    PersistFile(const PersistFile&) = delete;
    PersistFile& operator=(const PersistFile&) = delete;

    // Opens the file for reading and writing, creating it when missing and
    // never truncating it; positioned at 0. With writeThrough every write
    // reaches the disk before it returns, and random access is advised. A new
    // file gets mode 0600; an existing file loses its group and other bits and
    // is never widened. Raises 0x890088dc (name, system error text).
    void open(const ACE_CString& name, bool writeThrough);
    // Nothing to do when not open. Raises 0x890088c6 (name, system error text).
    void close();
    // Deletes the named file. Raises 0x890088c7 (name, system error text).
    void remove();

    bool isOpen() const { return fd_ >= 0; }
    const ACE_CString& name() const { return name_; }
    // The current position; 0 when it cannot be read.
    uint64_t position() const;
    // The size seen when a read last came back short (or at opening).
    uint64_t knownSize() const { return size_; }

    // Moves to the offset: no move when the file stands there, an absolute
    // move backwards, a relative one forwards. Returns false when no move was
    // needed. Raises 0x890088c2 (value handed to the move, name, system text).
    bool seekTo(uint64_t offset);
    void seekToEnd();
    // A plain move (whence as lseek's). Raises 0x890088c2 (offset, name,
    // system text).
    void seek(int64_t offset, int whence);
    // The file's size as the file system has it now; 0 when it cannot be read.
    uint64_t sizeNow();

    // Reads length bytes at the offset into a new block of that capacity
    // (kind "sync": a SyncVorMessageBlock, otherwise a plain block), stored in
    // block before reading so that the caller releases it also after a
    // failure. A short read raises 0x890088c5 (file size, position, name) when
    // the range passes the end of the file, else 0x890088c4 (length,
    // position, name).
    void read(uint64_t offset, uint32_t length, ACE_Message_Block*& block, const ACE_CString& kind);
    // Writes the first length bytes of the chain at the offset in gathered
    // writes, repeated after partial writes. Raises 0x890088c8 (length, chain
    // length) before anything is written when the chain is shorter, and
    // 0x890088c3 (length, position, name) when fewer bytes went out.
    void write(uint64_t offset, uint32_t length, const ACE_Message_Block* chain);

private:
    void refreshSize();

    int fd_ = -1;
    ACE_CString name_;
    uint64_t size_ = 0;
};

#endif
