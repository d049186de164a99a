#ifndef SOLO_AGENT_STACKFOLDERLOCK_H
#define SOLO_AGENT_STACKFOLDERLOCK_H

#include <ace/SString.h>

#include <sys/types.h>

// One stack per stack folder: the agent that serves a folder holds an
// exclusive flock on <folder>/work/stack.lock for as long as it runs. The
// kernel drops the lock when its holder ends, however it ends, so a crash
// leaves no stale lock behind. The file names its holder's process id (one
// line), which a refused agent or the run command reports. The descriptor is
// not inherited: a process the agent starts never keeps the folder locked.
class StackFolderLock {
public:
    enum class Result {
        ACQUIRED,  // this process holds the lock now
        HELD,      // another process holds it: holder() names it (0 when unknown)
        FAILED,    // the file could not be opened or locked: error() says why
    };

    StackFolderLock() = default;
    StackFolderLock(const StackFolderLock&) = delete;
    StackFolderLock& operator=(const StackFolderLock&) = delete;
    ~StackFolderLock() { release(); }

    // <folder>/work/stack.lock
    static ACE_CString pathFor(const ACE_CString& folder);

    // Takes the lock without waiting (work/ is made when missing) and writes
    // this process's id into the file.
    Result acquire(const ACE_CString& folder);
    // Gives the lock back (the file stays); nothing when none is held.
    void release();

    bool held() const { return fd_ >= 0; }
    const ACE_CString& path() const { return path_; }
    // HELD: the process the file names as the holder (0 when it names none).
    pid_t holder() const { return holder_; }
    // ACQUIRED: the process the file named before, a holder that has ended
    // (0 when it named none).
    pid_t previousHolder() const { return previousHolder_; }
    // FAILED: the errno of the step that failed.
    int error() const { return error_; }

private:
    ACE_CString path_;
    int fd_ = -1;
    pid_t holder_ = 0;
    pid_t previousHolder_ = 0;
    int error_ = 0;
};

#endif
