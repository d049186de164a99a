#ifndef SDK_COM_MODULELOCK_H
#define SDK_COM_MODULELOCK_H

#include <mutex>

namespace kelocom {

// The module's lock count: every live object and every LockServer(TRUE)
// counts; DllCanUnloadNow reports it.
void lockModule();
void unlockModule();
long moduleLockCount();
// The module lock under which the class factories are made.
std::mutex& moduleMutex();

}  // namespace kelocom

#endif
