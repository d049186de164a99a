#ifndef SERVERS_LUM_IAPPLICATION_H
#define SERVERS_LUM_IAPPLICATION_H

#include "IOrk.h"
#include "ISdkConnectionContext.h"
#include "Referable.h"

#include <ace/SString.h>

#include <cstdint>

// One registered application as the director's session-manager side sees
// it: its name, consumer, profile, state flags and session-manager handle,
// and the gate through which client connects reach that handle.
class IApplication : public virtual Referable {
public:
    virtual int32_t getName(ACE_CString& name) = 0;
    virtual ACE_CString getConsumerId() = 0;
    virtual int32_t getProfileXml(ACE_CString& profileXml) = 0;
    // Empty when none is attached.
    virtual Ref<IOrk> getOrk() = 0;
    // Attaches the handle when none is attached yet (the first one wins).
    virtual int32_t setOrk(const Ref<IOrk>& ork) = 0;
    virtual bool isEnabled() = 0;
    virtual bool isPreStartApplication() = 0;
    virtual bool getSaveWorkload() = 0;
    // Refuses an application that cannot serve clients; otherwise hands the
    // context (null: no client waits) to the attached handle.
    virtual int32_t requestOrk(Ref<ISdkConnectionContext> context) = 0;
    virtual int32_t releaseOrk() = 0;
};

#endif
