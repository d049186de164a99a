/*
 * Lets a line pass once the interval is over and reports how many were refused since the last one.
 */
#include "common/logging/LineRate.h"

#include <chrono>

bool LineRate::allow(uint64_t& heldBack) {
    const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    std::lock_guard<std::mutex> guard(lock_);
    // written_ lets the first call pass whatever the clock reads, since lastMs_ means nothing
    // before it.
    if (written_ && now - lastMs_ < intervalMs_) {
        ++heldBack_;
        heldBack = 0;
        return false;
    }
    written_ = true;
    lastMs_ = now;
    heldBack = heldBack_;
    heldBack_ = 0;
    return true;
}
