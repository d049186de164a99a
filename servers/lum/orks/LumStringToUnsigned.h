#ifndef SERVERS_LUM_LUMSTRINGTOUNSIGNED_H
#define SERVERS_LUM_LUMSTRINGTOUNSIGNED_H

#include "TextUtil.h"

#include <ace/SString.h>

#include <cstdint>

// A decimal text that may exceed the signed 32-bit range, read in two halves
// (first x 10^(length of second) + second, 32-bit arithmetic, each half read
// as atol reads it): "60" is 60, "4294967295" its value, "" 0, and a text
// with other characters is read piece by piece ("60s" is 600, " 60" is 60).
// The session-manager time-outs of the application profile are read with it.
inline uint32_t stringToUnsigned(const ACE_CString& text) { return toUnsigned(text); }

#endif
