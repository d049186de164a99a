#ifndef MESSAGING_WIREERROR_H
#define MESSAGING_WIREERROR_H

#include "common/wire/CdrForward.h"
#include "base/VorErrorInfo.h"

#include <ace/Message_Block.h>

// The error object on the wire: the code as a long (0 for a null error), and
// only for a negative code the location, detail, name, the argument count and
// arguments, then a short flag that is 1 when a data block follows together
// with the message text. The apply-debug-action flag does not travel.
bool operator<<(ACE_OutputCDR& out, const IVorErrorInfo* error);
// A new VorErrorInfo for a negative code; null for any other code. A read
// that fails part-way frees what it read and leaves null; an allocation
// failure also sets errno to ENOMEM.
bool operator>>(ACE_InputCDR& in, IVorErrorInfo*& error);

// The error as a standalone little-endian block (byte-order octet, then the
// error form above) in a new SyncVorMessageBlock; null for a null error.
ACE_Message_Block* writeErrorBlock(const IVorErrorInfo* error);
// The error of such a block, or null (null or empty block, a code that is
// not negative, unreadable content, no memory). The caller owns the result.
IVorErrorInfo* readErrorBlock(const ACE_Message_Block* block);

#endif
