#ifndef COMMON_BRIEFSPINLOCK_H
#define COMMON_BRIEFSPINLOCK_H

#include "common/sync/BriefSpinMutex.h"

#include <ace/Lock.h>

namespace tranzo {

// A brief spin mutex behind ACE's lock interface, for a data block's
// reference count: the section is one increment or decrement. Readers and
// writers are not told apart.
class BriefSpinLock final : public ACE_Lock {
public:
    int remove() override { return 0; }
    int acquire() override {
        mutex_.lock();
        return 0;
    }
    int tryacquire() override { return mutex_.try_lock() ? 0 : -1; }
    int release() override {
        mutex_.unlock();
        return 0;
    }
    int acquire_read() override { return acquire(); }
    int acquire_write() override { return acquire(); }
    int tryacquire_read() override { return tryacquire(); }
    int tryacquire_write() override { return tryacquire(); }
    int tryacquire_write_upgrade() override { return 0; }

private:
    BriefSpinMutex mutex_;
};

}  // namespace tranzo

#endif
