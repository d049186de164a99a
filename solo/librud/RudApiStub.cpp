#include "solo/librud/RudApiStub.h"

#include "solo/librud/RudHandle.h"
#include "solo/librud/RudLog.h"
#include "solo/librud/RudMessages.h"
#include "base/VorLogger.h"

namespace {
VOR_LOGGER(rudApiStubLogger, "rud.api.stub.ClientMgr")

bool fail(const log4cxx::LoggerPtr& logger, const char* check, int32_t messageId) {
    rud::logMessage(logger, log4cxx::Level::getError(), check, messageId);
    return false;
}
}  // namespace

bool RudApiStub::checkRudHandleStructure(const rud_handle* handle) {
    const char* check = "RudApiStub::checkRudHandleStructure";
    log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    if (!handle) return fail(root, check, rud::MSG_NO_HANDLE);
    if (!handle->registration) return fail(root, check, rud::MSG_NO_REGISTRATION);
    if (!handle->registration->name) return fail(root, check, rud::MSG_NO_CLIENT_NAME);
    if (!handle->registration->callbacks) return fail(root, check, rud::MSG_NO_CALLBACKS);
    if (!handle->registration->callbacks->addResource) return fail(root, check, rud::MSG_NO_ADD_RESOURCE);
    LOG4CXX_DEBUG(root, check << " Parameters are O.K.");
    return true;
}

bool RudApiStub::checkParametersForRudRegister(const rud_registration* registration) {
    const char* check = "RudApiStub::checkParametersForRudRegister";
    if (!registration) return fail(rudApiStubLogger(), check, rud::MSG_REGISTRATION_MISSING);
    if (!registration->name) return fail(rudApiStubLogger(), check, rud::MSG_REGISTRATION_NO_NAME);
    if (!registration->callbacks) return fail(rudApiStubLogger(), check, rud::MSG_REGISTRATION_NO_CALLBACKS);
    return true;
}
