#include "SDK/java/native/KeloCallbackThreadSyncObj.h"

#include "SDK/java/native/JavaErrors.h"

#include <new>
#include <system_error>

namespace kelojni {

namespace {

const char KELO_CALLBACK_THREAD_SYNC_OBJ_MODULE[] = "KeloCallbackThreadSyncObj";

template <class Step>
void synchronised(int line, Step&& step) {
    try {
        step();
    } catch (const std::system_error& e) {
        raiseCatalogueError(E_SYNCHRONIZATION, {e.code().message()}, "Unexpected syncrhonization error", KELO_CALLBACK_THREAD_SYNC_OBJ_MODULE, line);
    }
}

ManualResetEvent& eventOf(const std::unique_ptr<ManualResetEvent>& event, int line) {
    if (!event)
        raiseCatalogueError(E_SYNCHRONIZATION, {"the sync object has no events"}, "Unexpected syncrhonization error",
                            KELO_CALLBACK_THREAD_SYNC_OBJ_MODULE, line);
    return *event;
}

}  // namespace

KeloCallbackThreadSyncObj::KeloCallbackThreadSyncObj() = default;

KeloCallbackThreadSyncObj::~KeloCallbackThreadSyncObj() = default;

void KeloCallbackThreadSyncObj::setPackage(KeloCallbackPackage* newPackage) { package = newPackage; }

void KeloCallbackThreadSyncObj::getPackage(KeloCallbackPackage** out) {
    if (out) *out = package;
}

void KeloCallbackThreadSyncObj::clearPackage() { package = nullptr; }

void KeloCallbackThreadSyncObj::init() {
    readyEvent.reset(new (std::nothrow) ManualResetEvent);
    doneEvent.reset(new (std::nothrow) ManualResetEvent);
    if (!readyEvent || !doneEvent)
        raiseCatalogueError(E_SYNCHRONIZATION, {"no memory for an event"}, "Unexpected syncrhonization error", KELO_CALLBACK_THREAD_SYNC_OBJ_MODULE,
                            __LINE__);
}

void KeloCallbackThreadSyncObj::signalReady() {
    synchronised(__LINE__, [&] { eventOf(readyEvent, __LINE__).signal(); });
}

void KeloCallbackThreadSyncObj::resetReady() {
    if (shutdown) return;
    synchronised(__LINE__, [&] { eventOf(readyEvent, __LINE__).reset(); });
}

void KeloCallbackThreadSyncObj::waitForReady() {
    if (shutdown) return;
    synchronised(__LINE__, [&] { eventOf(readyEvent, __LINE__).wait(); });
    resetReady();
}

void KeloCallbackThreadSyncObj::signalDone() {
    synchronised(__LINE__, [&] { eventOf(doneEvent, __LINE__).signal(); });
}

void KeloCallbackThreadSyncObj::resetDone() {
    if (shutdown) return;
    synchronised(__LINE__, [&] { eventOf(doneEvent, __LINE__).reset(); });
}

void KeloCallbackThreadSyncObj::waitForDone() {
    if (shutdown) return;
    synchronised(__LINE__, [&] { eventOf(doneEvent, __LINE__).wait(); });
    resetDone();
}

void KeloCallbackThreadSyncObj::shutdownObject() {
    shutdown = true;
    signalDone();
    signalReady();
}

}  // namespace kelojni
