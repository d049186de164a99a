// The service function of kelo:lumRegisterApp.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAdminRegAppCommand.h"

#include <log4cxx/logger.h>

int kelo__lumRegisterApp(struct soap* soap, bool force, struct xsd__base64Binary* appProfile,
                         struct kelo__lumRegisterAppResponse*) {
    LOG4CXX_DEBUG(log4cxx::Logger::getRootLogger(), "kelo__lumRegisterApp()" << " Entered...");
    // A request without the profile element is taken as an empty profile.
    ACE_CString profile;
    if (appProfile && appProfile->__ptr && appProfile->__size > 0)
        profile = ACE_CString(reinterpret_cast<const char*>(appProfile->__ptr),
                              static_cast<ACE_CString::size_type>(appProfile->__size));
    return LumAdminExec::instance()->runCommand<LumAdminRegAppCommand>(soap, profile, force);
}
