#ifndef SERVERS_LUM_APPLICATIONENTRIES_H
#define SERVERS_LUM_APPLICATIONENTRIES_H

#include "servers/lum/registry/RegistryParts.h"

// The registry's entries as profiles make them: an entry's settings read
// from its profile, its place in the table and its periodic history
// clean-up.
class ApplicationEntries {
public:
    explicit ApplicationEntries(RegistryParts& parts) : parts_(parts) {}
    ApplicationEntries(const ApplicationEntries&) = delete;
    ApplicationEntries& operator=(const ApplicationEntries&) = delete;

    // One registry entry from a profile; raises (see the failure table). The
    // out reference holds the new entry from the moment it is in the table,
    // also when the history registration after that raises.
    void addApplication(Ref<IApplication>& application, const ACE_CString& name, const ACE_CString& profile,
                        ACE_CString status);
    // Raises 25024 when there is no entry of that name.
    void removeApplication(Ref<IApplication>& application, const ACE_CString& name);
    // Takes a registration's own entry out again (not one another made under
    // the same name since) and ends its periodic history clean-up.
    void withdrawApplication(Ref<IApplication> application, const ACE_CString& name);

    void applyPreStart(Ref<IApplication> application, const ACE_CString& profile);
    void applyHistorySettings(Ref<IApplication> application, const ACE_CString& profile);
    void applyProfileVersion(const ACE_CString& profile, Ref<IApplication> application);

private:
    RegistryParts& parts_;
};

#endif
