#ifndef SERVERS_ORK_FRONTEND_FRONTENDSUPPORT_H
#define SERVERS_ORK_FRONTEND_FRONTENDSUPPORT_H

// What the connection and session sources share: building their errors,
// taking the error a failed step left, and finding the application's
// resource manager under the front end's serving rules.

#include "servers/ork/contracts/IARM.h"
#include "base/VorErrorInfo.h"
#include "base/VorException.h"

#include <log4cxx/logger.h>

#include <cstdint>

namespace frontend {

// A new error with an empty detail.
IVorErrorInfo* newError(int32_t code, const char* name, const ACE_CString& location, const vor::ArgList& arguments);
// The thread's last error, taken; a step that failed without leaving one
// gives a new error of the fallback code, name and arguments.
IVorErrorInfo* takeErrorOr(int32_t code, const char* name, const ACE_CString& location,
                           const vor::ArgList& arguments);
// Logs the error at ERROR on the logger and gives it back.
IVorErrorInfo* loggedError(const log4cxx::LoggerPtr& logger, IVorErrorInfo* error);
// Makes a new error the thread's last error and returns its code.
int32_t setError(int32_t code, const ACE_CString& location, const vor::ArgList& arguments);

// The application's resource manager for a connection's requests. Without a
// director it is made from the profile when it does not exist yet; under a
// director it is only found (the director's requests make it). 0, or a
// negative code with the error as the thread's last error.
int32_t findApplicationArm(const Ref<IApplicationProfile>& profile, Ref<IARM>& arm);
// The resource manager of the named application, found only.
int32_t findApplicationArm(const ACE_CString& applicationName, Ref<IARM>& arm);

// True while the front end takes no new work (memory is short).
bool frontEndHalted();

}  // namespace frontend

#endif
