#include "SDK/tools/vorexec/CLI/VorExecSettings.h"

#include <cstdlib>

namespace vorexec {

Credential readDefaultCredential() {
    Credential credential;
    if (const char* user = std::getenv("VOREXEC_DEFAULT_USER")) credential.userName = user;
    if (const char* password = std::getenv("VOREXEC_DEFAULT_PASSWORD")) credential.password = password;
    return credential;
}

}  // namespace vorexec
