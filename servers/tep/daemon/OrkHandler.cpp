#include "OrkHandler.h"

#include "CommandResp.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("tep.frontend.OrkHandler");
    return instance;
}

// What a sender answers when it has no proxy.
const int32_t NO_PROXY = -9;

}  // namespace

namespace tep {

int32_t OrkHandler::init(const ACE_CString& id, const ACE_CString& url) {
    LOG4CXX_DEBUG(logger(), "OrkHandler::init(): instance manager " << id.c_str() << ", session manager "
                                                                    << url.c_str());
    return 0;
}

void OrkHandler::disconnect() {}

int32_t OrkHandler::handleSiResponse(CommandResp& result, IVorErrorInfo*) {
    LOG4CXX_DEBUG(logger(), "OrkHandler::handleSiResponse(): no link to the session manager; result of kind "
                                << result.kind << " for service " << result.serviceId.c_str() << " not sent");
    return NO_PROXY;
}

int32_t OrkHandler::GroupAllocateServiceResult(IVorErrorInfo*, const GroupResultList*, const VorActionsInfo*) {
    LOG4CXX_DEBUG(logger(), "OrkHandler::GroupAllocateServiceResult(): no link to the session manager; not sent");
    return NO_PROXY;
}

}  // namespace tep
