// The execution log: the user (by the identity functions) and the command.
#include "ank/base/accounts/execlog.h"

#include "ank/base/accounts/identity.h"
#include "ank/base/log/eventlog.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include <cstdio>

extern "C" void qrtExecLog(const char* command) {
    initenv_(nullptr, nullptr);
    const char* setting = qrtParams[QRT_MLS_LOG_].paramValue;
    if (!setting || (setting[0] != 'y' && setting[0] != 'Y')) return;
    char user[41] = "";
    getQrtUser_(user, sizeof(user));
    char text[4096];
    std::snprintf(text, sizeof(text), "%s: user - %s cmd - '%s'", "qrtExecLog", user, command ? command : "");
    reportToEventLog_(LOG_INFO, text);
}
