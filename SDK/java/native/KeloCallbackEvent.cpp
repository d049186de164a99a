#include "SDK/java/native/KeloCallbackEvent.h"

namespace kelojni {

KeloCallbackEvent::KeloCallbackEvent() = default;

KeloCallbackEvent::~KeloCallbackEvent() = default;

void KeloCallbackEvent::complete(KeloCallbackThreadSyncObj* worker, KeloCallbackPackage* left, const ErrorPtr& raised) {
    // Notified under the lock: the poster may destroy the event as soon as it sees completed.
    std::lock_guard<std::mutex> guard(lock);
    ranBy = worker;
    package.reset(left);
    error = raised;
    completed = true;
    completedSignal.notify_all();
}

KeloCallbackThreadSyncObj* KeloCallbackEvent::waitForCompletion() {
    std::unique_lock<std::mutex> guard(lock);
    completedSignal.wait(guard, [this] { return completed; });
    return ranBy;
}

std::unique_ptr<KeloCallbackPackage> KeloCallbackEvent::takePackage() {
    std::lock_guard<std::mutex> guard(lock);
    return std::move(package);
}

ErrorPtr KeloCallbackEvent::takeError() {
    std::lock_guard<std::mutex> guard(lock);
    ErrorPtr taken = error;
    error.release();
    return taken;
}

}  // namespace kelojni
