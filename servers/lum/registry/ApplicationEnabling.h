#ifndef SERVERS_LUM_APPLICATIONENABLING_H
#define SERVERS_LUM_APPLICATIONENABLING_H

#include "servers/lum/registry/RegistryParts.h"

// Enabling and disabling applications (IConfig's enableApp and disableApp):
// the status, the stored profile's place and the consumer's registration
// with the session-manager registry kept in step.
class ApplicationEnabling {
public:
    explicit ApplicationEnabling(RegistryParts& parts) : parts_(parts) {}
    ApplicationEnabling(const ApplicationEnabling&) = delete;
    ApplicationEnabling& operator=(const ApplicationEnabling&) = delete;

    int32_t enableApp(const ACE_CString& name, Ref<IApplication>& application);
    int32_t disableApp(const ACE_CString& name, Ref<IApplication>& application, bool saveWorkload);

private:
    RegistryParts& parts_;
};

#endif
