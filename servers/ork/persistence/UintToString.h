#ifndef ORK_PERSISTENCE_UINTTOSTRING_H
#define ORK_PERSISTENCE_UINTTOSTRING_H

#include <ace/SString.h>

#include <cstdint>

// The decimal text of an unsigned 32-bit value ("%u"): how the session
// manager writes block, element and other indexes into error arguments.
ACE_CString uintToString(uint32_t value);

#endif
