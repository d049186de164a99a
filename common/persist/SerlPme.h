#ifndef COMMON_SERLPME_H
#define COMMON_SERLPME_H

#include "common/persist/PersistFile.h"

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>

#include <cstdint>

class ACE_Message_Block;

// The file medium of a service event replay log: byte ranges of one file
// read and written as message blocks, at the current position or at a
// 64-bit offset, every failure a code of the persistence family kept as the
// thread's last error. read, write and cleanup hold the object's lock for
// their whole run, so one object may serve several threads. Opening never
// throws: a file that cannot be opened is logged at WARN and leaves an
// object whose reads and writes fail. A new file is created 0600 and an
// existing one is never made more widely readable (it holds task data).
class SerlPme {
public:
    // The offset that means "where the file stands now".
    static constexpr int64_t CURRENT_POSITION = -1;

    // "DefaultFilename.dat" in the working folder, no write-through, at 0.
    SerlPme();
    // Runs init with the values.
    SerlPme(const ACE_CString& name, int writeThrough, int position);
    // Does not close the file: cleanup does.
    virtual ~SerlPme();
    SerlPme(const SerlPme&) = delete;
    SerlPme& operator=(const SerlPme&) = delete;

    // Opens the file, creating it when missing; writeThrough 1: every write
    // reaches the disk before it returns, and random access is advised.
    // Position 1 stands at the end of the file, anything else at 0.
    void init(const ACE_CString& name, int writeThrough, int position);

    // Reads size octets at the offset into a new block (allocator kind
    // "sync": a SyncVorMessageBlock, otherwise a plain block), which the
    // caller releases, also after a failure. The block must be null on entry
    // (0x890088ce, the block untouched). 0x890088c5 when the file ends before
    // the range, found before anything is allocated; 0x890088c4 for a short
    // read inside the file.
    virtual int32_t read(int64_t offset, uint32_t size, ACE_Message_Block*& msg, const ACE_CString& allocatorKind);
    // Writes the first size octets of the chain at the offset. 0x890088c8
    // when the chain is shorter (nothing written), 0x890088c3 when fewer
    // octets went out (also when no file is open).
    virtual int32_t write(int64_t offset, uint32_t size, const ACE_Message_Block* chain);
    // Closes the file (0x890088c6).
    virtual int32_t cleanup();
    // Closes the file and, when asked, deletes it (0x890088c7).
    virtual int32_t cleanup(bool remove);

    bool isOpen() const;
    const ACE_CString& getPath() const { return path_; }

protected:
    // A plain move of the position (whence as lseek's); 0x890088c2.
    void seek(int64_t offset, int whence);
    // Moves to the position unless the file stands there already.
    void seekTo(int64_t position);

private:
    void open();

    mutable ACE_Recursive_Thread_Mutex lock_;
    ACE_CString path_;
    bool writeThrough_ = false;
    PersistFile file_;
};

#endif
