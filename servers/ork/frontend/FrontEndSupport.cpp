/*
 * Builds, takes and logs errors for the connection code, and forwards resource manager lookups and
 * the halted state to the process-wide ARMManager and OrkFrontEnd.
 */
#include "servers/ork/frontend/FrontEndSupport.h"

#include "servers/ork/arm/ARMManager.h"
#include "common/logging/ErrorLog.h"
#include "servers/ork/frontend/OrkFrontEnd.h"

namespace frontend {

IVorErrorInfo* newError(int32_t code, const char* name, const ACE_CString& location, const vor::ArgList& arguments) {
    return new VorErrorInfo(code, location, "", name, arguments);
}

// The caller owns the result in either case. Taking the error also clears it, so it cannot be
// mistaken for the cause of a later failure.
IVorErrorInfo* takeErrorOr(int32_t code, const char* name, const ACE_CString& location,
                           const vor::ArgList& arguments) {
    IVorErrorInfo* error = vor::takeLastError();
    return error ? error : newError(code, name, location, arguments);
}

IVorErrorInfo* loggedError(const log4cxx::LoggerPtr& logger, IVorErrorInfo* error) {
    if (error) vor::logError(logger, log4cxx::Level::getError(), *error);
    return error;
}

// Lets a failing step record its error and return the code in one statement.
int32_t setError(int32_t code, const ACE_CString& location, const vor::ArgList& arguments) {
    vor::setLastError(newError(code, "", location, arguments));
    return code;
}

int32_t findApplicationArm(const Ref<IApplicationProfile>& profile, Ref<IARM>& arm) {
    // The manager decides whether a client may have it made.
    return ARMManager::instance()->getARM(profile, arm, ARMManager::CLIENT);
}

int32_t findApplicationArm(const ACE_CString& applicationName, Ref<IARM>& arm) {
    return ARMManager::instance()->getARM(applicationName, arm);
}

// The local reference holds the broker during the query; without a broker the answer is false.
bool frontEndHalted() {
    Ref<ConnectionBroker> broker = OrkFrontEnd::instance()->getBroker();
    return broker && broker->isHalted();
}

}  // namespace frontend
