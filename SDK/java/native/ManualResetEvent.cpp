#include "SDK/java/native/ManualResetEvent.h"

namespace kelojni {

void ManualResetEvent::signal() {
    std::lock_guard<std::mutex> guard(lock);
    signalled = true;
    changed.notify_all();
}

void ManualResetEvent::reset() {
    std::lock_guard<std::mutex> guard(lock);
    signalled = false;
}

void ManualResetEvent::wait() {
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [this] { return signalled; });
}

}  // namespace kelojni
