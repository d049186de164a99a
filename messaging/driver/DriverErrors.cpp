/*
 * Translates failures between three numberings: Linux errno values, look-up results and the
 * positive system numbers the drivers report. The first two functions turn a failure into such a
 * number, and resultText turns a result code into text. The sign changes in between: the
 * translators return positive numbers, while resultText expects a failure negated. So ECONNREFUSED
 * (111) becomes 10061, is reported as -10061 and is looked up in the text table as 10061. The
 * tables are constant, so nothing here needs a lock.
 */
#include "messaging/driver/DriverErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>

namespace tranzodrv {

namespace {

struct ErrnoMap {
    int linuxErrno;
    int32_t system;
};

// Socket errors: Linux errno -> Windows socket error number.
const ErrnoMap kErrnoMap[] = {
    {EWOULDBLOCK, 10035},  {EINPROGRESS, 10036},  {EALREADY, 10037},      {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},     {EPROTOTYPE, 10041},    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045}, {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},   {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},    {ECONNABORTED, 10053},  {ECONNRESET, 10054},
    {ENOBUFS, 10055},      {EISCONN, 10056},      {ENOTCONN, 10057},      {ESHUTDOWN, 10058},
    {ETOOMANYREFS, 10059}, {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061},  {ELOOP, 10062},
    {ENAMETOOLONG, 10063}, {EHOSTDOWN, 10064},    {EHOSTUNREACH, 10065},  {ENOTEMPTY, 10066},
    {EUSERS, 10068},       {EDQUOT, 10069},       {ESTALE, 10070},        {EREMOTE, 10071},
    // A write to a connection the peer has closed: the peer closed it.
    {EPIPE, 10057},
    // Cancellation is "operation aborted".
    {ECANCELED, 995},
};

// Keyed by the positive number, so a result code is negated before the search. The 11001 to 11004
// entries are look-up results, which the errno table does not produce.
struct TextMap {
    int32_t system;
    const char* text;
};

// The texts of the Windows socket and resolver numbers the drivers report.
const TextMap kTexts[] = {
    {10035, "A non-blocking socket operation could not be completed immediately."},
    {10036, "A blocking operation is currently executing."},
    {10037, "An operation was attempted on a non-blocking socket that already had an operation in progress."},
    {10038, "An operation was attempted on something that is not a socket."},
    {10039, "A required address was omitted from an operation on a socket."},
    {10040, "A message sent on a datagram socket was larger than the internal message buffer."},
    {10041, "A protocol was specified that does not support the semantics of the socket type requested."},
    {10042, "An unknown, invalid, or unsupported option or level was specified."},
    {10043, "The requested protocol has not been configured into the system."},
    {10044, "The support for the specified socket type does not exist in this address family."},
    {10045, "The attempted operation is not supported for the type of object referenced."},
    {10046, "The protocol family has not been configured into the system."},
    {10047, "An address incompatible with the requested protocol was used."},
    {10048, "Only one usage of each socket address (protocol/network address/port) is normally permitted."},
    {10049, "The requested address is not valid in its context."},
    {10050, "A socket operation encountered a dead network."},
    {10051, "A socket operation was attempted to an unreachable network."},
    {10052, "The connection has been broken due to keep-alive activity detecting a failure."},
    {10053, "An established connection was aborted by the software in your host machine."},
    {10054, "An existing connection was forcibly closed by the remote host."},
    {10055, "An operation on a socket could not be performed because the system lacked sufficient buffer space."},
    {10056, "A connect request was made on an already connected socket."},
    {10057, "The socket is not connected (the peer closed the connection)."},
    {10058, "The socket had already been shut down."},
    {10059, "Too many references to some kernel object."},
    {10060, "A connection attempt failed because the connected party did not properly respond after a period of time."},
    {10061, "No connection could be made because the target machine actively refused it."},
    {10062, "Cannot translate name."},
    {10063, "Name component or name was too long."},
    {10064, "A socket operation failed because the destination host was down."},
    {10065, "A socket operation was attempted to an unreachable host."},
    {10066, "Cannot remove a directory that is not empty."},
    {10068, "Ran out of quota."},
    {10069, "Ran out of disk quota."},
    {10070, "File handle reference is no longer available."},
    {10071, "Item is not available locally."},
    {11001, "No such host is known."},
    {11002, "This is usually a temporary error during hostname resolution."},
    {11003, "No such host is known, or a non-recoverable error occurred during a database lookup."},
    {11004, "The requested name is valid, but no data of the requested type was found."},
};

}  // namespace

// The first matching row wins. EAGAIN has the same value as EWOULDBLOCK on Linux, so it also gives
// 10035, and both EPIPE and ENOTCONN give 10057. A value without a row, such as ENOENT (2), comes
// back as 2. Negative input is returned unchanged, not negated.
int32_t systemError(int linuxErrno) {
    if (linuxErrno <= 0) return linuxErrno;
    for (const ErrnoMap& m : kErrnoMap)
        if (m.linuxErrno == linuxErrno) return m.system;
    return linuxErrno;
}

// The flag is needed because the two numberings share values with different meanings: -1 is a
// result in both. Pass the one that matches the call that failed.
int32_t hostLookupError(int code, bool fromGai) {
    if (fromGai) {
        switch (code) {
        case 0: return 0;
        case EAI_AGAIN: return ERR_TRY_AGAIN;
        case EAI_FAMILY: return ERR_AFNOSUPPORT;
        case EAI_MEMORY: return ERR_NOMEM;
        // The reason is in errno here, so call this before anything else can overwrite it.
        case EAI_SYSTEM: return systemError(errno);
        default: return ERR_HOST_NOT_FOUND;
        }
    }
    switch (code) {
    case 0: return 0;
    case TRY_AGAIN: return ERR_TRY_AGAIN;
    // The other resolver failures share one number: NO_DATA, for one, gives 11003 and not 11004.
    default: return ERR_HOST_NOT_FOUND;
    }
}

const char* resultText(int32_t code, char* buf, size_t size) {
    // Nothing can be written, not even a terminator. With any larger size snprintf cuts the text
    // to fit and ends it with a zero.
    if (size == 0) return buf;
    if (code == 0) {
        std::snprintf(buf, size, "No error");
    } else if (code > 0) {
        // The value itself does not matter, so an errno passed without its minus sign would read
        // as a time-out.
        std::snprintf(buf, size, "Operation timeout");
    } else if (code == -ERR_ABORTED) {
        // 995 has no row in the text table and lies above the strerror_r range, so without this
        // branch it would come out as an unknown error.
        std::snprintf(buf, size, "Operation aborted");
    } else {
        // Widened before negating, since minus the smallest int32_t does not fit in 32 bits.
        int64_t n = -static_cast<int64_t>(code);
        const char* text = nullptr;
        for (const TextMap& t : kTexts)
            if (t.system == n) text = t.text;
        // The upper bound keeps the larger system numbers away from strerror_r, which knows only
        // Linux values.
        if (!text && n > 0 && n < 200) {
            // The classic C errno values (1..34) mean the same on both sides;
            // a Linux value without a socket counterpart keeps its own text.
            char tmp[256];
            // This strerror_r returns the text's address, which may be a constant string and not
            // tmp, so only the returned pointer is used.
            text = strerror_r(static_cast<int>(n), tmp, sizeof(tmp));
            // A number that Linux does not define, such as 41, is turned away here and ends as
            // "unknown error : 41".
            if (text && std::strncmp(text, "Unknown error", 13) != 0) {
                std::snprintf(buf, size, "%s", text);
                return buf;
            }
            // The pointer may lead into tmp, which ends with this block; clearing it also selects
            // the unknown-error form below.
            text = nullptr;
        }
        if (text)
            std::snprintf(buf, size, "%s", text);
        else
            std::snprintf(buf, size, "unknown error : %lld", static_cast<long long>(n));
    }
    return buf;
}

}  // namespace tranzodrv
