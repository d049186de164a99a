// The orchestration client's log: the channel with its threshold and its
// one "SYSLOG" appender, opening and closing, and the log calls with their
// format expansions.
#include "rud_log_internal.h"
#include "sysprims.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
uint32_t rud_logclass = 0;
}

namespace {

struct LogChannel {
    int32_t threshold;
    RudLogStream* appender;  // the "SYSLOG" appender's stream, or null
};

LogChannel* g_channel = nullptr;
time_t (*g_clock)(void) = nullptr;

const struct {
    const char* mask;
    const char* name;
} kLevels[] = {{"LOG_EMERG", "EMERG"}, {"LOG_ALERT", "ALERT"},   {"LOG_CRIT", "CRIT"},
               {"LOG_ERR", "ERROR"},   {"LOG_WARNING", "WARN"}, {"LOG_NOTICE", "NOTICE"},
               {"LOG_INFO", "INFO"},   {"LOG_DEBUG", "DEBUG"},  {"LOG_TRACE", "TRACE"}};
constexpr int kLevelCount = sizeof(kLevels) / sizeof(kLevels[0]);
constexpr int kDefaultThreshold = 4;

// Socket errors by their portable numbers, with the Linux errno each stands
// for (0: none on Linux).
const struct {
    int linuxErrno;
    int number;
    const char* text;
} kSocketErrors[] = {
    {EWOULDBLOCK, 10035, "Operation would block"},
    {EINPROGRESS, 10036, "Operation now in progress"},
    {EALREADY, 10037, "Operation already in progress"},
    {ENOTSOCK, 10038, "Socket operation on non-socket"},
    {EDESTADDRREQ, 10039, "Destination address required"},
    {EMSGSIZE, 10040, "Message too long"},
    {EPROTOTYPE, 10041, "Protocol wrong type for socket"},
    {ENOPROTOOPT, 10042, "Protocol not available"},
    {EPROTONOSUPPORT, 10043, "Protocol not supported"},
    {ESOCKTNOSUPPORT, 10044, "Socket type not supported"},
    {EOPNOTSUPP, 10045, "Operation not supported"},
    {EPFNOSUPPORT, 10046, "Protocol family not supported"},
    {EAFNOSUPPORT, 10047, nullptr},
    {EADDRINUSE, 10048, "Address already in use"},
    {EADDRNOTAVAIL, 10049, "Can't assign requested address"},
    {ENETDOWN, 10050, "Network is down"},
    {ENETUNREACH, 10051, "Network is unreachable"},
    {ENETRESET, 10052, "Network dropped connection on reset"},
    {ECONNABORTED, 10053, "Software caused connection abort"},
    {ECONNRESET, 10054, "Connection reset by peer"},
    {ENOBUFS, 10055, "No buffer space available"},
    {EISCONN, 10056, "Socket is already connected"},
    {ENOTCONN, 10057, "Socket is not connected"},
    {ESHUTDOWN, 10058, "Can't send after socket shutdown"},
    {ETOOMANYREFS, 10059, "Too many references: can't splice"},
    {ETIMEDOUT, 10060, "Connection timed out"},
    {ECONNREFUSED, 10061, "Connection refused"},
    {ELOOP, 10062, "Too many levels of symbolic links"},
    {ENAMETOOLONG, 10063, "File name too long"},
    {EHOSTDOWN, 10064, "Host is down"},
    {EHOSTUNREACH, 10065, "No route to host"},
    {ENOTEMPTY, 10066, "Directory not empty"},
    {0, 10067, "WSAEPROCLIM"},
    {EUSERS, 10068, "WSAEUSERS"},
    {EDQUOT, 10069, "Disc quota exceeded"},
    {ESTALE, 10070, "Stale NFS file handle"},
    {EREMOTE, 10071, "Too many levels of remote in path"},
    {0, 10091, "Winsock not ready"},
    {0, 10092, "Winsock version not supported"},
    {0, 10093, "Winsock DLL not initialized"},
};

std::string socketErrorText(int error) {
    int number = error;
    for (const auto& row : kSocketErrors)
        if (row.linuxErrno != 0 && row.linuxErrno == error) number = row.number;
    for (const auto& row : kSocketErrors)
        if (row.number == number && row.text) return row.text;
    return "WSAGetLastError " + std::to_string(number);
}

std::string systemText(int error, const char* none) {
    const char* text = error != 0 ? strerrordesc_np(error) : nullptr;
    if (text) return text;
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), none, error);
    return buffer;
}

// Only the first of the four conversions is ever expanded; the others left
// in the format are kept as they are written: the C library would expand a
// "%m" with errno's text, and a "%n" would make it store through an
// argument the caller never gave.
std::string keepLeftoverSystemConversions(const std::string& format) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        out += format[i];
        if (format[i] != '%' || i + 1 >= format.size()) continue;
        if (std::strchr("mMnN", format[i + 1])) out += '%';
        else if (format[i + 1] == '%') out += format[++i];
    }
    if (out.size() > RUD_LOG_TEXT_SIZE - 1) out.resize(RUD_LOG_TEXT_SIZE - 1);
    return out;
}

// Replaces the first occurrence of the first conversion found of "%M",
// "%m", "%N", "%n". The inserted text has its "%" doubled so that it is
// printed as it is, never read as conversions.
std::string expandFormat(const char* format, int entryErrno) {
    std::string text(format);
    static const char* const kTokens[] = {"%M", "%m", "%N", "%n"};
    for (const char* token : kTokens) {
        const size_t at = text.find(token);
        if (at == std::string::npos) continue;
        std::string inserted;
        switch (token[1]) {
            case 'M': inserted = rud_strerror(rud_errno); break;
            case 'm': inserted = systemText(entryErrno, "error %d"); break;
            case 'N': inserted = systemText(entryErrno, "GetLastError %d"); break;
            default: inserted = socketErrorText(entryErrno); break;
        }
        std::string escaped;
        for (char c : inserted) {
            escaped += c;
            if (c == '%') escaped += '%';
        }
        text.replace(at, 2, escaped);
        break;
    }
    return keepLeftoverSystemConversions(text);
}

time_t now() { return g_clock ? g_clock() : time(nullptr); }

void vlogFiltered(int level, int category, const char* name, const char* format, va_list args, int entryErrno) {
    if (!g_channel || !format) return;
    if (level > g_channel->threshold || !rudLogFilterAdmits_(category, name)) return;
    const std::string expanded = expandFormat(format, entryErrno);
    char text[RUD_LOG_TEXT_SIZE];
    std::vsnprintf(text, sizeof(text), expanded.c_str(), args);
    if (g_channel->appender) rudLogStreamWrite_(g_channel->appender, now(), level, text);
}

}  // namespace

extern "C" const char* rudLogLevelName_(int level) {
    return level >= 0 && level < kLevelCount ? kLevels[level].name : "UNKNOWN";
}

extern "C" int rudLogLevelOfMask_(const char* mask) {
    for (int level = 0; mask && level < kLevelCount; ++level)
        if (std::strcmp(mask, kLevels[level].mask) == 0) return level;
    return -1;
}

extern "C" void rudLogSetClock_(time_t (*clock)(void)) { g_clock = clock; }

extern "C" void rud_openlog(const char* name, const char* logDirectory, int flags, const char* mask) {
    if (winsockStartup_() != 0) return;
    // A channel left open is closed: opening again would otherwise leak it
    // and keep its file open.
    rud_closelog();
    auto* channel = static_cast<LogChannel*>(std::calloc(1, sizeof(LogChannel)));
    if (!channel) return;
    channel->threshold = kDefaultThreshold;
    if (logDirectory && logDirectory[0] == '0') logDirectory = nullptr;
    channel->appender = rudLogStreamCreate_(name, logDirectory, flags | RUD_LOG_NO_REPEAT);
    const int level = mask ? rudLogLevelOfMask_(mask) : kDefaultThreshold;
    channel->threshold = level < 0 ? kDefaultThreshold : level;
    g_channel = channel;
    if (level < 0) rud_logMessage(3, "rud_openlog: Incorrect ANK_LOG_MASK=%s defined, use default %s", mask, "LOG_WARNING");
    rudLogFilterFree_();
}

extern "C" void rud_openlogFile(const char* name, const char* logDirectory, int toStderr, const char* mask) {
    rud_openlog(name, logDirectory, toStderr ? RUD_LOG_TO_STDERR : RUD_LOG_TO_FILE, mask);
}

extern "C" void rud_openlogSilent(const char* name, const char* mask) {
    rud_openlog(name, nullptr, RUD_LOG_UNUSABLE, mask);
}

extern "C" void rud_closelog(void) {
    rudLogFilterFree_();
    if (!g_channel) return;
    rudLogStreamFree_(g_channel->appender);
    std::free(g_channel);
    g_channel = nullptr;
}

extern "C" int rud_vlogMessage(int level, const char* format, va_list args) {
    const int entryErrno = errno;
    vlogFiltered(level, RUD_DEBUG_NONE, nullptr, format, args, entryErrno);
    errno = entryErrno;
    return 0;
}

extern "C" int rud_logMessage(int level, const char* format, ...) {
    const int entryErrno = errno;
    va_list args;
    va_start(args, format);
    vlogFiltered(level, RUD_DEBUG_NONE, nullptr, format, args, entryErrno);
    va_end(args);
    errno = entryErrno;
    return 0;
}

extern "C" int rud_logFiltered(int level, int category, const char* name, const char* format, ...) {
    const int entryErrno = errno;
    va_list args;
    va_start(args, format);
    vlogFiltered(level, category, name, format, args, entryErrno);
    va_end(args);
    errno = entryErrno;
    return 0;
}

extern "C" int rud_logTrace(int category, const char* name, const char* format, ...) {
    const int entryErrno = errno;
    va_list args;
    va_start(args, format);
    vlogFiltered(8, category, name, format, args, entryErrno);
    va_end(args);
    errno = entryErrno;
    return 0;
}

extern "C" int rud_logError(int level, int error, const char* format, ...) {
    const int entryErrno = errno;
    char message[RUD_LOG_TEXT_SIZE] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof(message), format, args);
        va_end(args);
    }
    errno = entryErrno;
    if (error == 31)
        rud_logMessage(level, "%s due to system error, %m", message);
    else
        rud_logMessage(level, "%s, %s", message, rud_strerror(error));
    errno = entryErrno;
    return 0;
}
