#ifndef ANK_INSTALL_HUX_RUD_OP_UTIL_H
#define ANK_INSTALL_HUX_RUD_OP_UTIL_H

// The common shape of an operation (C++ only): checks done by the caller,
// then one request and its reply through rud_callDaemon_.

#include "ank/install/hux/rud/rud_handle.h"

#include <functional>

namespace rud_op {

enum Marks {
    NONE = 0,
    NOT_RESPONDING_25 = 1,  // a failed exchange reports 25
    ZERO_ERRNO = 2          // success sets rud_errno to 0
};

using Encode = std::function<bool(XDR*, PacketHeader*)>;
using Decode = std::function<bool(XDR*, PacketHeader*)>;

// Sends request opCode (body from encode, none when empty) and decodes the
// reply of opCode + 1 with decode (none: the body is not read). 0, or -1
// with rud_errno: the exchange's, the status, 2 or 3.
int call(RudHandle* handle, int opCode, const Encode& encode, const Decode& decode, int marks = NONE);
// The same, handing back the undecoded reply body (caller frees); null on
// failure.
char* callRaw(RudHandle* handle, int opCode);

int fail(int error);
bool nonEmpty(const char* text);
// The number of texts of a null-ended list (0 for none).
int32_t countTexts(char* const* texts);
// Text list as a count and the texts.
bool encodeTexts(XDR* xdrs, int32_t count, char** texts);
bool text(XDR* xdrs, const char* value);
// Count, then that many texts, into a new null-ended array.
bool decodeTexts(XDR* xdrs, int32_t* count, char*** texts);

}  // namespace rud_op

#endif
