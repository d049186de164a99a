#include "ITepRespClient.h"

#include "ErrorLog.h"
#include "ServiceManager.h"
#include "TepErrors.h"
#include "TextUtil.h"
#include "VorException.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr iTepRespClientLogger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("tep.frontend.ITepRespClient");
    return instance;
}

}  // namespace

namespace tep {

void ITepRespClient::notify(tranzo::Call* call, int32_t error) {
    if (error != 0) {
        const VorErrorInfo failure(LINK_SEND_FAILED, VOR_LOCATION, "", "",
                                   {call ? call->getName() : ACE_CString("null"), toString(error)});
        vor::logError(iTepRespClientLogger(), log4cxx::Level::getError(), failure);
        ServiceManager::instance()->shutdown(error);
    }
    ITepSessionRespClient::notify(call, error);
}

}  // namespace tep
