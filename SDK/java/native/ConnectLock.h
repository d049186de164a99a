#ifndef SDK_JAVA_NATIVE_CONNECTLOCK_H
#define SDK_JAVA_NATIVE_CONNECTLOCK_H

namespace kelojni {

// For tests: while set, the connect natives find their lock unavailable.
void setConnectLockUnavailableForTests(bool unavailable);
bool connectLockUnavailableForTests();

}  // namespace kelojni

#endif
