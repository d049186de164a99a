// The base library's error number and its texts, and the texts of system
// and socket error codes.
#include "ank/base/support/qrt_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
// Unlike errno this is a single plain integer for all threads. The functions below only read it
// and never reset it, so it keeps the number of the last recorded failure. The initial 0 yields
// the text "Error 0".
int qserrno = 0;
}

namespace {

// Indexed by error number; 65 and 112 are reserved (null).
const char* const kErrorTexts[] = {
    "Error 0",
    "XDR operation error",
    "Failed in sending/receiving a message",
    "Bad arguments",
    "Cannot locate master MOX now, try later",
    "MOX is down; try later",
    "MOX protocol error",
    "A socket operation has failed",
    "Failed in an accept system call",
    "Bad QRT task configuration file format",
    "Not enough host(s) currently eligible",
    "No host is eligible",
    "Communication time out",
    "Vodi has not been started",
    "Operation permission denied by MOX",
    "Operation ignored by MOX",
    "Host name not recognizable by MOX",
    "Host already locked",
    "Host was not locked",
    "Unknown host model",
    "A signal related system call failed",
    "Bad resource requirement syntax",
    "No remote child",
    "Memory allocation failed",
    "Unable to open file qrt.conf",
    "Bad configuration environment, something missing in qrt.conf?",
    "Mox is not a registered service",
    "Zeb is not a registered service",
    "ZEB is serving too many connections",
    "Bad user ID",
    "Root user rejected",
    "User permission denied",
    "Bad operation code",
    "Protocol error with ZEB",
    "ZEB callback fails; see ZEB error log for more details",
    "ZEB malloc fails",
    "Fatal error in ZEB; check ZEB error log for more details",
    "ZEB cannot alloc pty",
    "ZEB cannot allocate socketpair as stdin/stdout/stderr for task",
    "ZEB fork fails",
    "Running out of privileged socks",
    "getwd failed",
    "Connection is lost",
    "No such remote child",
    "Permission denied",
    "Ptymode inconsistency on qs_rtask",
    "Bad host name",
    "VODI protocol error",
    "A wait system call failed",
    "Bad parameters for setstdin",
    "Insufficient list length for returned rpids",
    "Invalid cluster name",
    "Incompatible versions of tty params",
    "Failed in a execv() system call",
    "No such directory",
    "Directory may not be accessible",
    "Invalid service Id",
    "Request from a non-QRT host rejected",
    "Unknown resource name",
    "Unknown resource value",
    "Task already exists",
    "Task does not exist",
    "Task table is full",
    "A resource limit system call failed",
    "Bad index name list",
    nullptr,
    "MOX malloc failed",
    "NIO not initialized",
    "Bad syntax in qrt.conf",
    "File operation failed",
    "A connect sys call failed",
    "A select system call failed",
    "End of file",
    "Bad qrt accounting record format",
    "Bad time specification",
    "Unable to fork child",
    "Failed to setup pipe",
    "Unable to access esub/eexec file",
    "Failed to execute DCE task",
    "External authentication failed",
    "Cannot open file",
    "Out of communication channels",
    "Bad communication channel",
    "Internal library error",
    "Protocol error with server",
    "A thread system call failed",
    "A system call failed",
    "Failed to logon user",
    "Failed to get rusage",
    "No shared resources",
    "Bad resource name",
    "Failed to contact ZEB parent",
    "Failed to get user password. Use the qspasswd command to register user password",
    "Unable to open qrt.sudoers",
    "qrt.sudoers must only be readable by root",
    "i18n setlocale failed",
    "i18n catopen failed",
    "i18n malloc failed",
    "Cannot allocate memory",
    "A registry system call failed",
    "Close a NULL-FILE pointer",
    "Slave MOX configuration is not ready yet",
    "Master MOX is down; try later",
    "Requested label is not valid",
    "Requested label is above your allowed range",
    "Request label rejected by /etc/rhost.conf",
    "Request label doesn't dominate current label",
    "The QRT file server cannot accept any new connections because there are no more CALs. We suggest that you "
    "license Windows NT Server on a \"per seat\" basis, instead of \"per server\"",
    "The network location cannot be reached. For information about network troubleshooting, see Windows Help",
    "Failed to get configuration information from hosts specified by the QRT_SERVER_HOSTS parameter in qrt.conf",
    "Failed to initialize terminal service session.",
    "Dynamic addHost denied.",
    nullptr,
    "Unable to open file ank.conf",
    "There is either a configuration error in ank.conf or some mandatory parameters are missing in ank.conf or in "
    "one or more an environment variables.",
    "Bad syntax in ank.conf",
    "Failed to get configuration information from hosts specified by the ANK_MASTER_LIST parameter in ank.conf",
    "Failed to lookup hostname from Name server",
    "User password incorrect.",
    "User name is not in password database.",
    "The host is not a Windows host.",
    "The host is not a master candidate host.",
    "Permission denied. This command must be issued from a master, master candidate or local host.",
    "ANK_DISABLE_UNRESOLVABLE_HOST is configured, master will ingore unresolvable host.",
};
// Upper bound for the range test in qrtSysMsg_. It is an int, so a negative error number is
// compared as a signed value rather than converted to a huge unsigned one.
const int kErrorCount = sizeof(kErrorTexts) / sizeof(kErrorTexts[0]);
// Adjacent string literals join silently, so a comma lost between two entries would shift every
// later text by one number. The count catches that at compile time, but it does not notice two
// entries that were swapped.
static_assert(sizeof(kErrorTexts) / sizeof(kErrorTexts[0]) == 124, "one text per error number 0..123");

// Changes the text of error 5 only and stays as it is until the next setMasterDown_ call.
bool g_masterDown = false;

// Socket errors in the system's own numbering.
const struct {
    int code;
    const char* text;
} kSocketTexts[] = {
    {10035, "Operation would block"},
    {10036, "Operation now in progress"},
    {10037, "Operation already in progress"},
    {10038, "Socket operation on non-socket"},
    {10039, "Destination address required"},
    {10040, "Message too long"},
    {10041, "Protocol wrong type for socket"},
    {10042, "Protocol not available"},
    {10043, "Protocol not supported"},
    {10044, "Socket type not supported"},
    {10045, "Operation not supported"},
    {10046, "Protocol family not supported"},
    {10048, "Address already in use"},
    {10049, "Can't assign requested address"},
    {10050, "Network is down"},
    {10051, "Network is unreachable"},
    {10052, "Network dropped connection on reset"},
    {10053, "Software caused connection abort"},
    {10054, "Connection reset by peer"},
    {10055, "No buffer space available"},
    {10056, "Socket is already connected"},
    {10057, "Socket is not connected"},
    {10058, "Can't send after socket shutdown"},
    {10059, "Too many references: can't splice"},
    {10060, "Connection timed out"},
    {10061, "Connection refused"},
    {10062, "Too many levels of symbolic links"},
    {10063, "File name too long"},
    {10064, "Host is down"},
    {10065, "No route to host"},
    {10066, "Directory not empty"},
    {10067, "WSAEPROCLIM"},
    {10068, "WSAEUSERS"},
    {10069, "Disc quota exceeded"},
    {10070, "Stale NFS file handle"},
    {10071, "Too many levels of remote in path"},
    {10091, "Winsock not ready"},
    {10092, "Winsock version not supported"},
    {10093, "Winsock DLL not initialized"},
};

// Errors of failed system calls: their text carries the system's reason.
bool carriesSystemText(int error) {
    // The numbers are positions in kErrorTexts, for instance 70 for "A connect sys call failed",
    // so they must follow any renumbering there. A number belongs here only if errno still holds
    // the cause when the text is requested; otherwise an unrelated system reason would be
    // appended.
    switch (error) {
    case 2: case 7: case 8: case 20: case 48: case 53: case 63:
    case 69: case 70: case 71: case 76: case 77: case 86: case 99:
        return true;
    default:
        return false;
    }
}

// Holds the composed message of qrtSysMsg_. It is separate from g_systemText because the text of a
// failed system call is built from both.
char g_message[512];
char g_systemText[192];

}  // namespace

extern "C" void setMasterDown_(int down) { g_masterDown = down != 0; }

// The result is either a constant table string or g_systemText, which the next formatted call
// overwrites. A caller that needs the text for longer must copy it, and must not free it.
extern "C" const char* winErrorText_(int code) {
    // The two numberings are told apart by size alone: 10061 is looked up in kSocketTexts and
    // gives "Connection refused", while 111 goes to the C library.
    if (code >= 10000) {
        for (const auto& entry : kSocketTexts)
            if (entry.code == code) return entry.text;
        // Reached for gaps in the table as well as for larger codes: 10047 has no entry and
        // becomes "winsock error 10047".
        std::snprintf(g_systemText, sizeof(g_systemText), "winsock error %d", code);
        return g_systemText;
    }
    // The system error current at the call is errno here; its message is
    // strerror's, cut to 127 characters.
    const char* text = code == 0 ? nullptr : strerrordesc_np(code);
    // Code 0 and codes unknown to the C library leave text null and give just the number, such as
    // "error 0". With the 127-character cut the longest line stays below the 192 bytes of the
    // buffer.
    if (text)
        std::snprintf(g_systemText, sizeof(g_systemText), "error %d: %.127s", code, text);
    else
        std::snprintf(g_systemText, sizeof(g_systemText), "error %d", code);
    return g_systemText;
}

// Builds the text from qserrno and the errno current at the call, so it must be called before
// anything else can change errno. Depending on the branch, the result is a constant string or
// g_message, which the next composed message overwrites. errno is the same on return.
extern "C" const char* qrtSysMsg_(void) {
    const int error = qserrno;
    const int systemError = errno;
    // This test has to come first, since the branches below index the table without checking.
    // Numbers such as -1, 124 or the reserved 112 end here, the last as "Error 112".
    if (error < 0 || error >= kErrorCount || !kErrorTexts[error]) {
        std::snprintf(g_message, sizeof(g_message), "Error %d", error);
    } else if (error == 5 && g_masterDown) {
        return "Master MOX is down; try later";
    } else if (carriesSystemText(error)) {
        // The copy detaches the reason from the shared buffer of winErrorText_. With qserrno 70
        // and errno 111 on Linux, the finished text is "A connect sys call failed: error 111:
        // Connection refused".
        const std::string reason = winErrorText_(systemError);
        std::snprintf(g_message, sizeof(g_message), "%s: %s", kErrorTexts[error], reason.c_str());
    } else {
        return kErrorTexts[error];
    }
    // Formatting and the string copy may have changed errno. The branches that return directly
    // call nothing that touches it, so they need no restore.
    errno = systemError;
    return g_message;
}

extern "C" void qrtPerror_(const char* prefix) {
    // The text is fetched before any output because writing to the stream can change errno, which
    // may be part of the message. errno is not restored after the writes.
    const char* text = qrtSysMsg_();
    if (prefix)
        std::fprintf(stderr, "%s: %s\n", prefix, text);
    else
        std::fprintf(stderr, "%s\n", text);
    // Standard error is normally unbuffered; the flush matters when the program has given it a
    // buffer, so that the line appears even if the process ends abruptly afterwards.
    std::fflush(stderr);
}
