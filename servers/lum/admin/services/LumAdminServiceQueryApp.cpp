// The service function of kelo:lumQueryApp.
#include "AdminSoap.h"
#include "LumAdminProfileQuery.h"

int kelo__lumQueryApp(struct soap* soap, struct xsd__base64Binary* appProfile, char* xmlQuery,
                      struct kelo__lumQueryAppResponse*) {
    return lumadmin::queryProfile(soap, appProfile, xmlQuery);
}
