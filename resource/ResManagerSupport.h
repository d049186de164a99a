#ifndef RESOURCE_RESMANAGERSUPPORT_H
#define RESOURCE_RESMANAGERSUPPORT_H

#include "base/VorErrorInfo.h"

#include <ace/SString.h>
#include <log4cxx/logger.h>

#include <cstdint>

// What the resource manager's source units share: their logger, how they
// raise an error and the argument lists of a failed argument test.
namespace resmngr {

// "servers.common.resmngr.RUDResManager".
log4cxx::LoggerPtr managerLogger();

// Raises the error with an empty name, the location and the arguments.
[[noreturn]] void raise(int32_t code, const ACE_CString& location, const vor::ArgList& arguments);

// The arguments of 0x890080E9 for an empty text and for a null object.
vor::ArgList emptyTextArguments(const char* argument, const char* operation);
vor::ArgList nullObjectArguments(const char* argument, const char* operation);

// A record's text as a log line or an argument may show it: a null text is empty.
inline const char* shown(const char* text) { return text ? text : ""; }

}  // namespace resmngr

#endif
