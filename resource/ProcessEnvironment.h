#ifndef RESOURCE_PROCESSENVIRONMENT_H
#define RESOURCE_PROCESSENVIRONMENT_H

#include <ace/SString.h>

// The process environment as this subsystem reads and writes it: under one
// lock, since the service credential is replaced on the timer thread while
// other threads read it.
namespace resmngr {

// Empty when the variable is not set.
ACE_CString getEnvironment(const char* name);
// False when the variable is not set; a variable set to "" is found.
bool findEnvironment(const char* name, ACE_CString& value);
// False when the environment could not be changed.
bool setEnvironment(const char* name, const ACE_CString& value);

}  // namespace resmngr

#endif
