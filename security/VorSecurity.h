#ifndef SECURITY_VORSECURITY_H
#define SECURITY_VORSECURITY_H

#include "common/memory/VorData.h"

#include <cstdint>
#include <string>

// The common base of the security library's two wrappers: loads the security
// plug-in, closes the library again, and wraps the operations any side may
// call. Every operation returns 0 or a negative code (SecurityErrors.h) with
// the error as the calling thread's last error; none throws. The classes
// hold no lock: an object used by several threads is guarded by its owner.
class VorSecurity {
public:
    VorSecurity() = default;
    VorSecurity(const VorSecurity&) = delete;
    VorSecurity& operator=(const VorSecurity&) = delete;
    // Does not call the library.
    virtual ~VorSecurity() = default;

    // The user name the library reports for this side.
    virtual int32_t getUserName(std::string& name) = 0;
    // Loads the plug-in named by ANK_SEC_PLUGIN (plus the library suffix)
    // with the configuration ANK_SEC_CONF, both orchestration parameters.
    virtual int32_t initialize();
    // Closes the library.
    virtual int32_t finalize();

    // The four values go to the library unchanged.
    int32_t encrypt(const void* data, int32_t length, void** cipher, int32_t* cipherLength);
    int32_t decrypt(const void* cipher, int32_t length, void** data, int32_t* dataLength);
    int32_t sign(const void* data, int32_t length, void** signature, int32_t* signatureLength);
    // The credential held in the library's context.
    int32_t setCredential(const VorData& credential);
    int32_t getCredential(VorData& credential);

    uint32_t handle = 0;
};

#endif
