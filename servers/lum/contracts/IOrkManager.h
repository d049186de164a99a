#ifndef SERVERS_LUM_IORKMANAGER_H
#define SERVERS_LUM_IORKMANAGER_H

#include "servers/lum/contracts/IApplication.h"
#include "servers/lum/contracts/ILumInternalInterface.h"
#include "common/memory/VorData.h"

#include <ace/SString.h>

// The director's registry of session-manager handles as the other managers
// use it. Results are 0, or a negative code with the error as the calling
// thread's last error.
class IOrkManager : public ILumInternalInterface {
public:
    // Releases the application's session manager and removes the
    // application; an unknown name raises 0xC80061B7 [name].
    virtual int32_t unregisterApp(const ACE_CString& appName, const VorData& credential, bool keepHistory) = 0;
    // Makes the application's handle when it has none and registers its
    // consumer through it; the second argument is not used.
    virtual int32_t registerConsumer(Ref<IApplication> application, int32_t unused) = 0;
    // Undoes registerConsumer: the consumer of the application's handle (when
    // it has one) is given up.
    virtual int32_t unregisterConsumer(Ref<IApplication> application) = 0;
    // Makes the handle when missing and hands it the client's context (null:
    // start the manager without a waiting client).
    virtual int32_t requestOrk(Ref<IApplication> application, Ref<ISdkConnectionContext> context) = 0;
    // The handle of that ork id, or null.
    virtual Ref<IOrk> findOrk(const ACE_CString& orkId) = 0;
    // Records the handle's current ork id, URL and version under its
    // consumer id and writes the record file; 0 or the failure's code.
    virtual int32_t removeAppPersist(Ref<IOrk> ork) = 0;

protected:
    ~IOrkManager() = default;
};

#endif
