#ifndef SDK_JAVA_NATIVE_KELOCALLBACKTHREADSYNCOBJ_H
#define SDK_JAVA_NATIVE_KELOCALLBACKTHREADSYNCOBJ_H

#include "SDK/java/native/ManualResetEvent.h"

#include <atomic>
#include <memory>

namespace kelojni {

// What an event leaves for the thread that posted it.
class KeloCallbackPackage {
public:
    virtual ~KeloCallbackPackage() = default;
};

// One Java worker's pair of signals: ready (a callback waits for this
// worker) and done (the worker finished one). Once shut down, waits return
// at once and resets do nothing, so the signals stay set. Signal failures
// throw 0x86005119.
class KeloCallbackThreadSyncObj {
public:
    KeloCallbackThreadSyncObj();
    virtual ~KeloCallbackThreadSyncObj();
    KeloCallbackThreadSyncObj(const KeloCallbackThreadSyncObj&) = delete;
    KeloCallbackThreadSyncObj& operator=(const KeloCallbackThreadSyncObj&) = delete;

    // The package of the event the worker runs; the taker frees it.
    virtual void setPackage(KeloCallbackPackage* package);
    virtual void getPackage(KeloCallbackPackage** package);
    // Forgets the package without freeing it.
    virtual void clearPackage();

    // Creates both events.
    void init();
    void signalReady();
    void resetReady();
    void waitForReady();
    void signalDone();
    void resetDone();
    void waitForDone();
    void shutdownObject();
    bool isShutdown() const { return shutdown; }

private:
    std::unique_ptr<ManualResetEvent> readyEvent;
    std::unique_ptr<ManualResetEvent> doneEvent;
    std::atomic<bool> shutdown{false};
    KeloCallbackPackage* package = nullptr;
};

}  // namespace kelojni

#endif
