#ifndef COMMON_VORPERSISTER_H
#define COMMON_VORPERSISTER_H

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>

#include <cstdint>
#include <sys/types.h>

class ACE_Message_Block;

// Keeps one small record in "<directory>/<name>" so that a daemon finds it
// again after a restart. A record is written to "<name>.tmp", made durable and
// renamed over the data file, so the data file always holds the previous or
// the new record whole. The file holds the record's bytes only; an empty file
// means nothing is recorded.
//
// Every operation returns 0 or an error code and leaves the error object as
// the thread's last error. recover is serialised; init and persist run under
// the owner's lock.
class VorPersister {
public:
    VorPersister();
    virtual ~VorPersister();
    VorPersister(const VorPersister&) = delete;
    VorPersister& operator=(const VorPersister&) = delete;

    // Remembers the paths and creates every missing level of the directory.
    // Record files are created 0600; fileMode can only narrow that. The
    // directory mode is not used.
    virtual int32_t init(const ACE_CString& name, const ACE_CString& directory, mode_t fileMode, mode_t directoryMode);

    // Removes a left-over temporary file, then hands out the record as one new
    // block the caller releases. An empty data file gives 0 and leaves the out
    // block alone; no data file gives 0x8d00f623; 1 when the lock is not had.
    virtual int32_t recover(ACE_Message_Block*& record);

    // Writes the readable bytes of the whole chain as the new record.
    virtual int32_t persist(const ACE_Message_Block* record);

private:
    ACE_CString directory_;
    ACE_CString temporaryPath_;
    ACE_CString dataPath_;
    ACE_Recursive_Thread_Mutex lock_;
    mode_t fileMode_;
};

#endif
