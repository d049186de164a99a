/*
 * Treats a failed send to the session manager as the end of the instance manager: it logs the
 * failure, then starts the shutdown.
 */
#include "servers/tep/daemon/link/ITepRespClient.h"

#include "common/logging/ErrorLog.h"
#include "servers/tep/daemon/registry/ServiceManager.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

namespace {

VOR_LOGGER_REF(iTepRespClientLogger, "tep.frontend.ITepRespClient")

}  // namespace

namespace tep {

void ITepRespClient::notify(tranzo::Call* call, int32_t error) {
    if (error != 0) {
        // The call may be null; the log then shows "null" as its name.
        const VorErrorInfo failure(LINK_SEND_FAILED, VOR_LOCATION, "", "",
                                   {call ? call->getName() : ACE_CString("null"), toString(error)});
        vor::logError(iTepRespClientLogger(), log4cxx::Level::getError(), failure);
        manager_.shutdown(error);
    }
    // Comes last because the call is deleted once its send has completed, and its name is still
    // read above.
    ITepSessionRespClient::notify(call, error);
}

}  // namespace tep
