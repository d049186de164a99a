#ifndef MESSAGING_DRIVERERRORS_H
#define MESSAGING_DRIVERERRORS_H

#include <cstddef>
#include <cstdint>

// The system's own result numbers at the driver boundary: the
// drivers run on Linux, but their result codes keep the numbers the system
// defines. A Linux errno value becomes the Windows socket error number of the
// same meaning; the classic C errno values (1..34: EBADF 9, ENOMEM 12,
// EINVAL 22, ...) are the same on both sides and stay.
namespace tranzodrv {

const int32_t ERR_BADF = 9;            // EBADF
const int32_t ERR_NOMEM = 12;          // ENOMEM
const int32_t ERR_BUSY = 16;           // EBUSY
const int32_t ERR_INVAL = 22;          // EINVAL
const int32_t ERR_RANGE = 34;          // ERANGE
const int32_t ERR_ABORTED = 995;       // ERROR_OPERATION_ABORTED
const int32_t ERR_AFNOSUPPORT = 10047; // WSAEAFNOSUPPORT
const int32_t ERR_CONNRESET = 10054;   // WSAECONNRESET
const int32_t ERR_NOTCONN = 10057;     // WSAENOTCONN: the peer closed the connection
const int32_t ERR_TIMEDOUT = 10060;    // WSAETIMEDOUT
const int32_t ERR_CONNREFUSED = 10061; // WSAECONNREFUSED
const int32_t ERR_TRY_AGAIN = 11002;   // WSATRY_AGAIN
const int32_t ERR_HOST_NOT_FOUND = 11003;  // the system's "host not found"

// The system number (positive) for a Linux errno value; 0 stays 0, and a
// value without a counterpart stays as it is.
int32_t systemError(int linuxErrno);

// The system number for a failed host look-up (h_errno of the resolver, or
// an EAI_* result of getaddrinfo when fromGai is true).
int32_t hostLookupError(int code, bool fromGai);

// The text of a result code: "No error" for 0, "Operation timeout" for any
// positive code, "Operation aborted" for -995, the system's text for other
// known numbers, else "unknown error : <n>" with n = -code. Written into buf.
const char* resultText(int32_t code, char* buf, size_t size);

}  // namespace tranzodrv

#endif
