#ifndef SERVERS_ORK_STOREWRITEHEALTH_H
#define SERVERS_ORK_STOREWRITEHEALTH_H

// Whether the last journal or page write of a session and its tasks failed,
// and why. A failed write is retried until it succeeds, so the state clears
// by itself once the disk has room again. It has its own lock: the paging and
// journal workers note their outcome while holding a task's lock.

#include <ace/SString.h>

#include <mutex>

class StoreWriteHealth {
public:
    StoreWriteHealth() = default;
    StoreWriteHealth(const StoreWriteHealth&) = delete;
    StoreWriteHealth& operator=(const StoreWriteHealth&) = delete;
    void failed(const ACE_CString& reason) {
        std::lock_guard<std::mutex> guard(lock_);
        failing_ = true;
        reason_ = reason;
    }
    void succeeded() {
        std::lock_guard<std::mutex> guard(lock_);
        failing_ = false;
        reason_.clear();
    }
    // True, with the reason, while the last write failed.
    bool failing(ACE_CString& reason) const {
        std::lock_guard<std::mutex> guard(lock_);
        if (failing_) reason = reason_;
        return failing_;
    }

private:
    mutable std::mutex lock_;
    bool failing_ = false;
    ACE_CString reason_;
};

#endif
