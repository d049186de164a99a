#ifndef MESSAGING_CONFPARAM_H
#define MESSAGING_CONFPARAM_H

#include <ace/SString.h>

namespace tranzo {

// Reads an orchestration parameter (in the single-host edition, the
// environment variable of that name). False when it has no value.
bool readConfParam(const char* name, ACE_CString& value);

}  // namespace tranzo

#endif
