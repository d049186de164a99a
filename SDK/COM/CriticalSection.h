#ifndef SDK_COM_CRITICALSECTION_H
#define SDK_COM_CRITICALSECTION_H

#include <mutex>

namespace kelocom {

// An object's own lock; the same thread may enter it again.
class CriticalSection {
public:
    void enter() { mutex_.lock(); }
    void leave() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};

// Holds the section from construction to destruction; a null section is not locked.
class AutoLock {
public:
    explicit AutoLock(CriticalSection* section) : section_(section) {
        if (section_) section_->enter();
    }
    ~AutoLock() {
        if (section_) section_->leave();
    }
    AutoLock(const AutoLock&) = delete;
    AutoLock& operator=(const AutoLock&) = delete;

private:
    CriticalSection* section_;
};

}  // namespace kelocom

#endif
