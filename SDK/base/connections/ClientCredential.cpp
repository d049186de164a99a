/*
 * Looks through an ordered list of possible credential files, reads the first one present and
 * turns its user and password into a token, clearing the password before the outcome is examined.
 */
#include "ClientCredential.h"

#include "ApiRaise.h"
#include "GuardChecks.h"
#include "KeloErrors.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace kelo {

namespace {
const char CLIENT_CREDENTIAL_UNIT[] = "ClientCredential";

// A name that cannot lead out of the folder it is looked up in.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::vector<std::string> candidatePaths(const std::string& applicationName) {
    std::vector<std::string> paths;
    const char* home = std::getenv("HOME");
    if (home && *home) paths.push_back(std::string(home) + "/.kelo.credential");
    const char* keloHome = std::getenv("KELO_HOME");
    // With KELO_HOME "/opt/kelo" and the name "demo" the path is "/opt/kelo/conf/demo.credential".
    if (keloHome && *keloHome && isPlainFileName(applicationName))
        paths.push_back(std::string(keloHome) + "/conf/" + applicationName + ".credential");
    return paths;
}

void wipe(std::string& secret) {
    // A plain clear would leave the characters in memory, and an ordinary memset may be optimised
    // away; OPENSSL_cleanse is not.
    if (!secret.empty()) OPENSSL_cleanse(&secret[0], secret.size());
    secret.clear();
}
}  // namespace

std::string clientCredentialToken(const std::string& applicationName) {
    for (const std::string& path : candidatePaths(applicationName)) {
        // Only a missing file leads on to the next path. One that exists settles the search, by a
        // token or by a raise.
        if (::access(path.c_str(), F_OK) != 0) continue;
        std::string user;
        std::string password;
        int32_t result = guard::readClientCredential(path, user, password);
        std::string token;
        if (result == 0) result = guard::makeToken(user, password, token);
        // Placed before the check of the result, so the failing path clears the password too.
        wipe(password);
        if (result != 0)
            raise(result, catalogueText(messageIdOf(result), vor::ArgList{ACE_CString(path.c_str())},
                                        "The client credential could not be used."),
                  CLIENT_CREDENTIAL_UNIT, __LINE__);
        return token;
    }
    return std::string();
}

}  // namespace kelo
