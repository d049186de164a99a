#ifndef PLATFORM_GUARD_GUARDCHECKS_H
#define PLATFORM_GUARD_GUARDCHECKS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The stack's own C++ road to the security library: a server's check of a
// client's token and a client's token, each one exchange through the sec_
// calls (guard.h) with the plug-in this process loads (the one
// securityPlugin() names when none is loaded yet), plus the roles of the users-and-roles file and
// the client credential file. Every call answers 0 or one of the codes
// below; their low 24 bits are the message catalogue's id. Nothing here
// logs, and no code or text carries a password or a token.
namespace guard {

constexpr int32_t GUARD_ERR_EMPTY_CREDENTIAL = int32_t(0x91015FF5);         // no token at all
constexpr int32_t GUARD_ERR_MALFORMED_CREDENTIAL = int32_t(0x91015FF6);     // not in the token form
constexpr int32_t GUARD_ERR_STALE_CREDENTIAL = int32_t(0x91015FF7);         // issued outside the allowed age
constexpr int32_t GUARD_ERR_CREDENTIAL_NOT_ACCEPTED = int32_t(0x91015FF8);  // unknown user or wrong key/password
constexpr int32_t GUARD_ERR_USERS_FILE_UNREADABLE = int32_t(0x91015FF9);    // missing or unreadable users file
constexpr int32_t GUARD_ERR_USERS_FILE_OPEN = int32_t(0x91015FFA);          // users file open to group or others
constexpr int32_t GUARD_ERR_BAD_USER_NAME = int32_t(0x91015FFB);            // a user name outside the allowed form
constexpr int32_t GUARD_ERR_CRYPTO = int32_t(0x91015FFC);                   // the crypto library failed
constexpr int32_t GUARD_ERR_CLIENT_CREDENTIAL_FILE = int32_t(0x91015FFD);   // credential file missing or malformed
constexpr int32_t GUARD_ERR_CLIENT_CREDENTIAL_OPEN = int32_t(0x91015FFE);   // credential file open to others
// A session manager under a director refusing a credential the director
// accepted: its host's users files differ from the director host's.
constexpr int32_t GUARD_ERR_USERS_FILES_DIFFER = int32_t(0x91015FFF);

// A role of a user: its level and the consumer it applies to.
struct Role {
    int32_t level;
    std::string consumer;
};

// "$KELO_HOME/conf/kelo_users.conf", or "" when KELO_HOME is unset.
std::string usersFilePath();

// The plug-in file of a stack process, as the director names it: the
// ANK_SEC_PLUGIN variable with the library suffix, else the default plug-in.
std::string securityPlugin();

// The default plug-in's parameter for a stack process: the configured text
// when it is not empty, else ANK_SEC_CONF, else "$KELO_HOME/conf,10" (the
// stack's users folder and a ten-minute window), else "".
std::string securityConfiguration(const std::string& configured = std::string());

// The server's check of a client's token: 0 and the user it names, or the
// refusal's code and an empty user. `reply` is what the plug-in answers the
// client either way (a credential reply after an accepted token).
int32_t verifyToken(const void* token, size_t length, std::string& user, std::string& reply);
int32_t verifyToken(const void* token, size_t length, std::string& user);

// The client's side: a fresh token for the user from the password (the user
// need not be in this host's users folder; the server checks it). The
// token is text: the zero byte the plug-in counts in its length is left
// out (the server takes it either way). A lifetime (minutes, as text) asks
// the server for a credential.
int32_t makeToken(const std::string& user, const std::string& password, std::string& token,
                  const std::string& lifetime = std::string());

// A logon with user name and password: a token made and checked here.
int32_t checkPassword(const std::string& user, const std::string& password);

// The roles of a user, in file order; an unknown user has none (0 answered).
int32_t rolesOfUser(const std::string& user, std::vector<Role>& roles);

// Reads one client credential file (guard.h): 0 with the user name and the
// password, or GUARD_ERR_CLIENT_CREDENTIAL_FILE / _OPEN.
int32_t readClientCredential(const std::string& path, std::string& user, std::string& password);

// The stack's service credential, the one identity the stack's own
// processes present to each other (the orchestration logon of the server
// processes, the instance manager's deployment step): a client credential
// file (the form above) that the run command's set-up makes with the users
// file, for the service user it adds. "$KELO_HOME/conf/service.credential",
// or "" when KELO_HOME is unset.
std::string serviceCredentialPath();
// A fresh token of the service user: 0, or the code of the credential
// file's (GUARD_ERR_CLIENT_CREDENTIAL_FILE when there is none) or of the
// token's failure. Tokens age (the window of ANK_SEC_CONF): make one for each use.
int32_t serviceToken(std::string& token);

}  // namespace guard

#endif
