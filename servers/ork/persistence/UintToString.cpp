#include "servers/ork/persistence/UintToString.h"

#include "base/TextUtil.h"

ACE_CString uintToString(uint32_t value) { return toString(static_cast<unsigned int>(value)); }
