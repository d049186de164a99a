// The answers of the single-host edition to credential, role and consumer
// checks. Server processes log on with no user and no password and get the
// stack's service credential, a fresh token of its service user, which the
// stack's own services accept; a user's logon and a user's roles are
// answered from the stack's users file through the security library
// (platform/guard).
#include "solo/librud/RudErrno.h"
#include "solo/librud/RudMemory.h"
#include "solo/librud/rud.h"

#include "platform/guard/GuardChecks.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// A user's logon proves the password; callers pass the text on as an opaque
// credential that nothing checks.
const char* const userCredential = "k";

// The service logon's credential. A stack without a service credential file
// (none was set up) logs its processes on all the same, with an empty
// credential that no service accepts; a file that is there but unusable
// refuses the logon.
bool serviceCredential(std::string& token) {
    const int32_t made = guard::serviceToken(token);
    if (made == 0) return true;
    token.clear();
    const std::string path = guard::serviceCredentialPath();
    return made == guard::GUARD_ERR_CLIENT_CREDENTIAL_FILE && (path.empty() || ::access(path.c_str(), F_OK) != 0);
}

// The roles and their names in one block, so that rud_free_role_array frees
// everything with one free().
rud_role* roleBlock(const std::vector<guard::Role>& roles) {
    size_t size = roles.size() * sizeof(rud_role);
    for (const guard::Role& role : roles) size += role.consumer.size() + 1;
    rud_role* block = static_cast<rud_role*>(std::malloc(size ? size : 1));
    if (!block) return nullptr;
    char* names = reinterpret_cast<char*>(block + roles.size());
    for (size_t i = 0; i < roles.size(); ++i) {
        block[i].level = roles[i].level;
        block[i].name = names;
        std::memcpy(names, roles[i].consumer.c_str(), roles[i].consumer.size() + 1);
        names += roles[i].consumer.size() + 1;
    }
    return block;
}
}  // namespace

extern "C" {

int rud_logon(rud_handle*, const char* user, const char* password, char** credential) {
    // A user logs on with the password of the users file; the service logon
    // of the server processes names no user.
    if (user && *user) {
        if (guard::checkPassword(user, password ? password : "") != 0) {
            rud::setErrno(rud::RUDE_AUTH_FAILED);
            return -1;
        }
        if (credential) *credential = rud::copyText(userCredential);
        return 0;
    }
    std::string token;
    if (!serviceCredential(token)) {
        rud::setErrno(rud::RUDE_AUTH_FAILED);
        return -1;
    }
    if (credential) *credential = rud::copyText(token);
    return 0;
}

int rud_logoff(rud_handle*) { return 0; }

int rud_refreshcredential(rud_handle*, char**) { return 0; }

int rud_getlogonuser(rud_handle*, char** user) {
    if (user) *user = rud::copyText("");
    return 0;
}

int rud_getroles4user(rud_handle*, const char* user, rud_role** roles) {
    if (!roles) {
        rud::setErrno(rud::RUDE_BAD_ARGS);
        return -1;
    }
    *roles = nullptr;
    std::vector<guard::Role> found;
    if (guard::rolesOfUser(user ? user : "", found) != 0) {
        rud::setErrno(rud::RUDE_BAD_CONF_ENV);
        return -1;
    }
    *roles = roleBlock(found);
    if (!*roles) {
        rud::setErrno(rud::RUDE_NO_MEMORY);
        return -1;
    }
    return static_cast<int>(found.size());
}

// Every role check gets a new block; a caller releases it here.
void rud_free_role_array(rud_role* roles, int32_t) { std::free(roles); }

int rud_verifyconsumerpath(rud_handle*, const char*, const char*) { return 0; }

int rud_verifyresreq(rud_handle*, const char*) { return 0; }

}  // extern "C"
