#ifndef SERVERS_LUM_ICONFIG_H
#define SERVERS_LUM_ICONFIG_H

#include "servers/lum/contracts/IApplication.h"
#include "servers/lum/contracts/ILumInternalInterface.h"
#include "common/memory/VorData.h"
#include "interfaces/marshal/VorMessageBlockVector.h"
#include "common/xml/VorXmlUtil.h"

#include <ace/SString.h>

#include <map>

// The director's application registry as the other managers use it.
// "Returns a code": 0, or a negative code with the error as the calling
// thread's last error. "Raises": throws a VorException.
class IConfig : public ILumInternalInterface {
public:
    // Name to application, names in byte order.
    typedef std::map<ACE_CString, Ref<IApplication>> ApplicationMap;

    // Empty when the name is not registered; returns a code.
    virtual int32_t getApplication(const ACE_CString& name, Ref<IApplication>& application) = 0;
    // The first enabled application with exactly that consumer id, or empty.
    virtual int32_t getEnabledAppByConsumer(const ACE_CString& consumerId, Ref<IApplication>& application) = 0;
    // Schema validation; raises.
    virtual int32_t validateAppProfile(const ACE_CString& profile) = 0;
    // Raises 0xc80061b7 for a name not registered.
    virtual int32_t getAppProfile(const ACE_CString& name, ACE_CString& profile) = 0;
    virtual int32_t addAppProfile(ACE_CString& profile, ACE_CString& name, ACE_CString& status,
                                  const VorData& credential) = 0;
    virtual int32_t deleteAppProfile(const ACE_CString& name, const VorData& credential, bool keepHistory) = 0;
    virtual int32_t updateAppProfile(const ACE_CString& name, ACE_CString& profile, Ref<IApplication>& application,
                                     const VorData& credential) = 0;
    // Raise.
    virtual int32_t enableApp(const ACE_CString& name, Ref<IApplication>& application) = 0;
    virtual int32_t disableApp(const ACE_CString& name, Ref<IApplication>& application, bool saveWorkload) = 0;
    // Deletes the stored copies of the cleaned profiles; logs and skips a
    // failed item; 0.
    virtual int32_t markAppsCleaned(const VorMessageBlockVector& profiles) = 0;
    // The stored copies of replaced and removed profiles; returns a code.
    virtual int32_t getAppProfileCleanupList(const ACE_CString& unused, VorMessageBlockVector& profiles) = 0;
    // A key never set raises 0xc80061b5; the int form reads the text as atoi does.
    virtual int32_t get(const ACE_CString& key, ACE_CString& value) = 0;
    virtual int32_t get(const ACE_CString& key, int32_t& value) = 0;
    virtual int32_t set(const ACE_CString& key, const ACE_CString& value) = 0;
    virtual int32_t set(const ACE_CString& key, int32_t value) = 0;
    // A snapshot of the registry taken under its mutex.
    virtual ApplicationMap getApplicationMap() = 0;
    // The applications that pass all three filters (empty passes all).
    virtual int32_t queryApplications(const ACE_CString& nameFilter, const vor::TextList& consumerFilters,
                                      const ACE_CString& statusFilter, ApplicationMap& applications) = 0;
    virtual ~IConfig() = default;
    // As getEnabledAppByConsumer without the enabled test.
    virtual int32_t getAppByConsumer(const ACE_CString& consumerId, Ref<IApplication>& application) = 0;
};

#endif
