/*
 * Keeps one counted exception per thread under a pthread key, with ownership moving in through set
 * and out through take.
 */
#include "KeloTLS.h"

#include "ApiRaise.h"

namespace kelo {

namespace {
const char KELO_TLS_UNIT[] = "KeloTLS";

// Runs when a thread that still holds an exception ends.
extern "C" void releaseLeftException(void* value) {
    if (value) static_cast<IException*>(value)->Release();
}
}  // namespace

ThreadSlot::~ThreadSlot() {
    // Without this test a key never created here, perhaps one in use elsewhere, would be deleted.
    if (allocated_) pthread_key_delete(key_);
}

void ThreadSlot::allocate() {
    // A second pthread_key_create would overwrite the first key and lose the values kept under it.
    if (allocated_) return;
    allocated_ = pthread_key_create(&key_, releaseLeftException) == 0;
    reportAssertion(allocated_, "ThreadSlot::allocate[pthread_key_create]", KELO_TLS_UNIT, __LINE__);
}

IException* ThreadSlot::get() const {
    return allocated_ ? static_cast<IException*>(pthread_getspecific(key_)) : nullptr;
}

void ThreadSlot::set(IException* exception) {
    if (!allocated_) {
        // The caller's reference is used up on this path too, as it is when storing fails below.
        if (exception) exception->Release();
        return;
    }
    IException* old = get();
    if (pthread_setspecific(key_, exception) != 0) {
        if (exception) exception->Release();
        return;
    }
    if (old && old != exception) old->Release();
}

IException* ThreadSlot::take() {
    IException* kept = get();
    // Cleared without a Release, since the reference now belongs to the caller; left in place, it
    // would be released again at thread end.
    if (kept) pthread_setspecific(key_, nullptr);
    return kept;
}

}  // namespace kelo
