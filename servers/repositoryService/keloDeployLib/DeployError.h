#ifndef KELODEPLOY_DEPLOYERROR_H
#define KELODEPLOY_DEPLOYERROR_H

#include "base/VorErrorInfo.h"
#include "base/VorException.h"
#include "servers/repositoryService/keloDeployLib/kelodeploy.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <cstdint>

// The error records of the C layer, its codes, and the frame every export runs in.
namespace kelodeploy {

const int32_t NO_CONNECTION = static_cast<int32_t>(0x90014c1du);      // 85021: address
const int32_t NULL_ARGUMENT = static_cast<int32_t>(0x90014c27u);      // 85031
const int32_t NO_CLIENT = static_cast<int32_t>(0x90014c28u);          // 85032
const int32_t PACKAGE_UNREADABLE = static_cast<int32_t>(0x90014c16u); // 85014: path
const int32_t NO_BUFFER = static_cast<int32_t>(0x90014c29u);          // 85033: size
const int32_t NOT_A_PACKAGE = static_cast<int32_t>(0x90014c4bu);      // 85067
const int32_t NOT_COMPRESSED = static_cast<int32_t>(0x90014c4cu);     // 85068: package, path

// "keloDeployLib.CInterface".
log4cxx::LoggerPtr logger();
// "<scope>: <text>" at DEBUG.
void debug(const char* scope, const char* text);

// A new record (malloc, message strdup'ed) for a negative code; null otherwise.
DeployErrorInfo* makeError(int32_t code);
DeployErrorInfo* makeError1(int32_t code, const ACE_CString& first);
DeployErrorInfo* makeError2(int32_t code, const ACE_CString& first, const ACE_CString& second);
// A record from the error's code and arguments; the error is deleted. Null for null.
DeployErrorInfo* getError(IVorErrorInfo* error);
// makeError1 without the sign test.
DeployErrorInfo* getError2(int32_t code, const ACE_CString& first);
// Frees a null-terminated array of texts and the array.
void free_appname(char** names);

// The end of an export's frame: a negative status with a last error logs
// that error at ERROR and, when no record was set yet, makes the record of it.
void finishFrame(int32_t status, DeployErrorInfo** record);

// Runs the body of an export: an escaping exception becomes a status with
// its error as the thread's last error. The body returns 0.
template <class Body>
int32_t guarded(long line, Body&& body) {
    return vor::runGuarded("kelodeployCInt", line, body);
}

}  // namespace kelodeploy

#endif
