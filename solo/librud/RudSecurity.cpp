// The answers of the single-host edition to credential, role and consumer
// checks. It has no security of its own: server processes log on with the
// service credential alone, and checking logons and roles belongs to the
// stack's security library. Kept together so that change stays here.
#include "RudMemory.h"
#include "rud.h"

#include <cstdlib>

namespace {
// Any short constant serves: callers pass it on as an opaque credential.
const char* const fixedCredential = "k";
char emptyRoleName[] = "";
}  // namespace

extern "C" {

int rud_logon(rud_handle*, const char*, const char*, char** credential) {
    if (credential) *credential = rud::copyText(fixedCredential);
    return 0;
}

int rud_logoff(rud_handle*) { return 0; }

int rud_refreshcredential(rud_handle*, char**) { return 0; }

int rud_getlogonuser(rud_handle*, char** user) {
    if (user) *user = rud::copyText("");
    return 0;
}

int rud_getroles4user(rud_handle*, const char*, rud_role** roles) {
    if (roles) {
        rud_role* role = static_cast<rud_role*>(std::malloc(sizeof(rud_role)));
        if (role) {
            role->level = 1;
            role->name = emptyRoleName;
        }
        *roles = role;
    }
    return 1;
}

// The role array of rud_getroles4user is left allocated, as callers expect.
void rud_free_role_array(rud_role*, int32_t) {}

int rud_verifyconsumerpath(rud_handle*, const char*, const char*) { return 0; }

int rud_verifyresreq(rud_handle*, const char*) { return 0; }

}  // extern "C"
