#ifndef COMMON_SERLPME_H
#define COMMON_SERLPME_H

#include "PersistFile.h"

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>

#include <cstdint>

class ACE_Message_Block;

// One service event replay log file. Opening never throws: a file that
// cannot be opened is logged at WARN and leaves an object whose reads and
// writes fail. A new file is created 0600 and an existing one is never made
// more widely readable (it holds task data). Every operation runs under the
// object's lock and answers 0 or an error code, the error kept as the
// thread's last error.
class SerlPme {
public:
    // The offset that means "where the file stands now".
    static constexpr int64_t CURRENT_POSITION = -1;

    // writeThrough: every write reaches the disk before it returns, and random
    // access is advised. append: positioned at the end, else at 0.
    SerlPme(const ACE_CString& path, int writeThrough, int append);
    virtual ~SerlPme();
    SerlPme(const SerlPme&) = delete;
    SerlPme& operator=(const SerlPme&) = delete;

    bool isOpen() const;
    const ACE_CString& getPath() const { return path_; }

    // Writes the first length octets of the chain at the offset. 0x890088c8
    // when the chain is shorter, 0x890088c3 when fewer octets went out (also
    // when no file is open).
    int32_t write(int64_t offset, uint32_t length, const ACE_Message_Block* chain);
    // Reads length octets at the offset into a new block (the caller releases
    // it, also after a failure); 0x890088c5 past the end of the file.
    int32_t read(int64_t offset, uint32_t length, ACE_Message_Block*& block, const ACE_CString& kind);
    // Closes the file (0x890088c6) and, when asked, deletes it (0x890088c7).
    int32_t cleanup(bool remove);

private:
    mutable ACE_Recursive_Thread_Mutex lock_;
    ACE_CString path_;
    PersistFile file_;
};

#endif
