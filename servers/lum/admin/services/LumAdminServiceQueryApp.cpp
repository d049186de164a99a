// The service function of kelo:lumQueryApp.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAdminProfileQuery.h"

int kelo__lumQueryApp(struct soap* soap, struct xsd__base64Binary* appProfile, char* xmlQuery,
                      struct kelo__lumQueryAppResponse*) {
    return lumadmin::queryProfile(soap, LumAdminExec::instance()->managers().config, appProfile, xmlQuery);
}
