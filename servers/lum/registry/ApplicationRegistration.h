#ifndef SERVERS_LUM_APPLICATIONREGISTRATION_H
#define SERVERS_LUM_APPLICATIONREGISTRATION_H

#include "servers/lum/registry/ApplicationEntries.h"
#include "servers/lum/registry/RegistryParts.h"

#include "common/memory/VorData.h"

// Registering, updating and removing applications (IConfig's addAppProfile,
// updateAppProfile and deleteAppProfile): each keeps the registry entry, the
// stored profile, the repository's package links and (removal) the history
// files in step.
class ApplicationRegistration {
public:
    ApplicationRegistration(RegistryParts& parts, ApplicationEntries& entries) : parts_(parts), entries_(entries) {}
    ApplicationRegistration(const ApplicationRegistration&) = delete;
    ApplicationRegistration& operator=(const ApplicationRegistration&) = delete;

    int32_t addAppProfile(ACE_CString& profile, ACE_CString& name, ACE_CString& status, const VorData& credential);
    int32_t updateAppProfile(const ACE_CString& name, ACE_CString& profile, Ref<IApplication>& application,
                             const VorData& credential);
    int32_t deleteAppProfile(const ACE_CString& name, const VorData& credential, bool keepHistory);

private:
    RegistryParts& parts_;
    ApplicationEntries& entries_;
};

#endif
