#ifndef SDK_JAVA_NATIVE_MANUALRESETEVENT_H
#define SDK_JAVA_NATIVE_MANUALRESETEVENT_H

#include <condition_variable>
#include <mutex>

namespace kelojni {

// An event that stays signalled until it is reset: every waiter passes while
// it is set. Failures of the underlying primitives throw std::system_error.
class ManualResetEvent {
public:
    void signal();
    void reset();
    void wait();

private:
    std::mutex lock;
    std::condition_variable changed;
    bool signalled = false;
};

}  // namespace kelojni

#endif
