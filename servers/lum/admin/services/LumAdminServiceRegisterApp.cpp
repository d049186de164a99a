// The service function of kelo:lumRegisterApp.
#include "AdminSoap.h"
#include "LumAdminExec.h"
#include "LumAdminRegAppCommand.h"

#include <log4cxx/logger.h>

int kelo__lumRegisterApp(struct soap* soap, bool force, struct xsd__base64Binary* appProfile,
                         struct kelo__lumRegisterAppResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(), "kelo__lumRegisterApp()" << " Entered...");
    // A request without the profile element is taken as an empty profile.
    ACE_CString profile;
    if (appProfile && appProfile->__ptr && appProfile->__size > 0)
        profile = ACE_CString(reinterpret_cast<const char*>(appProfile->__ptr),
                              static_cast<ACE_CString::size_type>(appProfile->__size));
    Ref<IAdminCommand> command(new LumAdminRegAppCommand(soap, profile, force));
    return LumAdminExec::instance()->executeCommand(command, soap);
}
