// The service function of kelo:lumUpdateApp.
#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/commands/LumAdminProfileQuery.h"

int kelo__lumUpdateApp(struct soap* soap, struct xsd__base64Binary* appProfile, char* xmlQuery, char* newValue,
                       struct kelo__lumUpdateAppResponse*) {
    return lumadmin::updateProfile(soap, appProfile, xmlQuery, newValue);
}
