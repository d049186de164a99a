// The service function of kelo:lumUpdateApp.
#include "AdminSoap.h"
#include "LumAdminProfileQuery.h"

int kelo__lumUpdateApp(struct soap* soap, struct xsd__base64Binary* appProfile, char* xmlQuery, char* newValue,
                       struct kelo__lumUpdateAppResponse*) {
    return lumadmin::updateProfile(soap, appProfile, xmlQuery, newValue);
}
