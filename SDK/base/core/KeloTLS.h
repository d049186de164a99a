#ifndef SDK_BASE_KELOTLS_H
#define SDK_BASE_KELOTLS_H

#include "SDK/base/public/IException.h"

#include <pthread.h>

namespace kelo {

// The thread's last-exception slot: one counted IException pointer per
// thread. An exception a thread leaves in its slot when it ends is released.
class ThreadSlot {
public:
    ThreadSlot() = default;
    ~ThreadSlot();
    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;

    // Reserves the thread-local index; a failure is reported as an assertion
    // and leaves the slot without an index (it then keeps nothing).
    void allocate();
    bool allocated() const { return allocated_; }

    // The calling thread's exception, still held by the slot; null when none.
    IException* get() const;
    // Keeps the exception with the reference the caller hands over and
    // releases the one kept before.
    void set(IException* exception);
    // Hands the kept exception and its reference to the caller; the slot is empty afterwards.
    IException* take();

private:
    pthread_key_t key_{};
    bool allocated_ = false;
};

}  // namespace kelo

#endif
