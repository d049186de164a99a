#ifndef SDK_TOOLS_VOREXEC_CLI_VOREXECSETTINGS_H
#define SDK_TOOLS_VOREXEC_CLI_VOREXECSETTINGS_H

#include "SDK/tools/vorexec/CLI/ExecutionSession.h"

// vorexec's default credential, used when neither -u nor -x is given: the
// settings VOREXEC_DEFAULT_USER and VOREXEC_DEFAULT_PASSWORD. Nothing is
// built in: while both are empty the user is asked for both.
namespace vorexec {
Credential readDefaultCredential();
}

#endif
