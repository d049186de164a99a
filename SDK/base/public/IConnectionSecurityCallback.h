#ifndef SDK_BASE_ICONNECTIONSECURITYCALLBACK_H
#define SDK_BASE_ICONNECTIONSECURITYCALLBACK_H

#include <cstdint>

namespace kelo {

// The user's source of credentials for a connection, given to
// keloConnectToCluster; the API calls it through its first slot and does
// not count it. supplyCredential answers one credential kind (1 user name,
// 2 authentication name, 3 password, 4 credential lifetime as decimal text)
// in a buffer it allocates with keloAllocateSecurityBuffer and whose byte
// count it sets; the buffer then belongs to the security library. A
// negative result is a failure.
class IConnectionSecurityCallback {
public:
    virtual int32_t supplyCredential(int32_t kind, void** buffer, int32_t* length) = 0;

protected:
    ~IConnectionSecurityCallback() = default;
};

}  // namespace kelo

#endif
