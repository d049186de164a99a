// The base library's logger: level and class masks, the log file, standard
// error and the system log, the line format and repeat suppression.
//
// Linux adaptations: file names join with "/"; the thread id is the kernel
// thread id; "the system error current at entry" is errno at entry; the
// owner of a new log file is changed only when the process runs as root;
// the critical section is one mutex created once, not re-created by each
// openLog_ (re-initialising a mutex another thread may hold is undefined
// here).
#include "ank/base/support/qrt_log.h"

#include "ank/base/util/baseutil.h"
#include "ank/base/log/eventlog.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/support/qrt_env.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
uint32_t logclass = 0;
int timinglevel = 0;
const char* qrtTimeFormats[8] = {};
}

namespace {

enum LogState { kSystemLog = 0, kLogFile = 1, kStandardError = 2 };

const char* const kVersion = "7.02";
const time_t kRepeatWindow = 600;
const size_t kTextSize = 16384;

int g_state = kSystemLog;
char g_identity[10] = "";
char g_fileName[PATH_MAX] = "";
uint32_t g_mask = 0x1f;
time_t (*g_clock)(void) = nullptr;
int g_timeDone = 0;

pthread_once_t g_lockOnce = PTHREAD_ONCE_INIT;
pthread_mutex_t g_lock;

void makeLock() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&g_lock, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

class LogLock {
public:
    LogLock() {
        pthread_once(&g_lockOnce, makeLock);
        pthread_mutex_lock(&g_lock);
    }
    ~LogLock() { pthread_mutex_unlock(&g_lock); }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;
};

time_t now() { return g_clock ? g_clock() : time(nullptr); }

// The repeat state of writeLogLine_ (under the log lock).
struct RepeatState {
    std::string last;
    time_t lastWritten = 0;
    time_t lastRepeat = 0;
    int repeats = 0;
};
RepeatState g_lines;

// The event-log writer passes a text on when it differs from the last one,
// or on its 11th repeat. Its own small lock keeps its state whole.
pthread_mutex_t g_eventLock = PTHREAD_MUTEX_INITIALIZER;
std::string g_eventLast;
int g_eventRepeats = 0;

void passToEventLog(int level, const std::string& text) {
    pthread_mutex_lock(&g_eventLock);
    bool pass = true;
    if (text == g_eventLast) {
        pass = ++g_eventRepeats > 10;
        if (pass) g_eventRepeats = 0;
    } else {
        g_eventLast = text;
        g_eventRepeats = 0;
    }
    pthread_mutex_unlock(&g_eventLock);
    if (pass) reportToEventLog_(level, text.c_str());
}

const char* cLibraryText(int errnoValue) {
    static thread_local char text[32];
    const char* description = strerrordesc_np(errnoValue);
    if (description) return description;
    std::snprintf(text, sizeof(text), "error %d", errnoValue);
    return text;
}

bool isErrorToken(char c) { return c == 'M' || c == 'N' || c == 'k' || c == 'm'; }

// Position of the "%" of the error token to replace: the first "%M", else
// the first "%N" or "%k", else the first "%m"; npos when none.
size_t chosenToken(const std::string& format) {
    size_t first[3] = {std::string::npos, std::string::npos, std::string::npos};
    for (size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%') continue;
        const char c = format[i + 1];
        const int rank = c == 'M' ? 0 : (c == 'N' || c == 'k') ? 1 : c == 'm' ? 2 : -1;
        if (rank >= 0 && first[rank] == std::string::npos) first[rank] = i;
        ++i;  // "%%" and every other conversion
    }
    for (size_t position : first)
        if (position != std::string::npos) return position;
    return std::string::npos;
}

// The format with its error token replaced by the token's text. Every "%"
// of the inserted text is doubled so that it prints as itself instead of
// becoming a conversion that reads arguments that are not there; the
// tokens not replaced print as written.
std::string expandErrorToken(const char* format, int errnoValue) {
    const std::string in(format);
    const size_t chosen = chosenToken(in);
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%' || i + 1 >= in.size()) {
            out += in[i];
            continue;
        }
        const char next = in[++i];
        if (i - 1 == chosen) {
            std::string value;
            if (next == 'M') {
                errno = errnoValue;
                value = qrtSysMsg_();
            } else if (next == 'm') {
                value = cLibraryText(errnoValue);
            } else {
                value = winErrorText_(errnoValue);
            }
            for (char c : value) out += c == '%' ? std::string("%%") : std::string(1, c);
        } else if (isErrorToken(next)) {
            out += "%%";
            out += next;
        } else {
            out += '%';
            out += next;
        }
    }
    return out;
}

std::string formatText(const char* format, va_list args, int errnoValue) {
    const std::string expanded = expandErrorToken(format, errnoValue);
    std::string text(kTextSize, '\0');
    errno = errnoValue;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int length = std::vsnprintf(&text[0], kTextSize, expanded.c_str(), args);
#pragma GCC diagnostic pop
    text.resize(length < 0 ? 0 : std::min(static_cast<size_t>(length), kTextSize - 1));
    return text;
}

// The owner of the configuration file: ank.conf under ANK_CONFDIR, else
// qrt.conf under QRT_ENVDIR (each directory falling back to /etc).
bool confFileOwner(uid_t& uid, gid_t& gid) {
    const char* ankDir = std::getenv("ANK_CONFDIR");
    const char* qrtDir = std::getenv("QRT_ENVDIR");
    const std::string path = ankDir ? std::string(ankDir) + "/ank.conf"
                                    : std::string(qrtDir ? qrtDir : "/etc") + "/qrt.conf";
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    uid = st.st_uid;
    gid = st.st_gid;
    return true;
}

// Opens a log file for appending without following a link, and uses it only
// when it is a regular file with one link: the fallback lies in a shared
// folder, where another user could plant a link between a test and an open.
// A new file gets mode 0644 and, for root, the configuration file's owner;
// an existing file's mode is never changed.
int openLogFile(const char* path) {
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(path, flags | O_CREAT | O_EXCL, 0644);
    const bool created = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path, flags);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        return -1;
    }
    if (created) {
        fchmod(fd, 0644);
        uid_t uid;
        gid_t gid;
        if (geteuid() == 0 && confFileOwner(uid, gid) && fchown(fd, uid, gid) != 0) {
            // The file stays root's; logging goes on.
        }
    }
    return fd;
}

void openSystemLog() {
    openlog(g_identity, LOG_PID, LOG_USER);
    setlogmask(static_cast<int>(g_mask & 0xff));
}

void logWarning(const std::string& warning) {
    if (!warning.empty()) logMessage_(LOG_ERR, "%s", warning.c_str());
}

bool isDebugMask(uint32_t mask) { return mask >= 0xff && mask <= 0x7ff; }

}  // namespace

extern "C" uint32_t getLogMask_(char** warning, const char* name) {
    static const struct {
        const char* name;
        uint32_t mask;
    } kMasks[] = {{"LOG_EMERG", 0x1},    {"LOG_ALERT", 0x3},   {"LOG_CRIT", 0x7},     {"LOG_ERR", 0xf},
                  {"LOG_WARNING", 0x1f}, {"LOG_NOTICE", 0x3f}, {"LOG_INFO", 0x7f},    {"LOG_DEBUG", 0xff},
                  {"LOG_DEBUG1", 0x1ff}, {"LOG_DEBUG2", 0x3ff}, {"LOG_DEBUG3", 0x7ff}};
    static char text[1024];
    if (warning) *warning = nullptr;
    if (!name || !*name) return 0x1f;
    for (const auto& entry : kMasks)
        if (std::strcmp(entry.name, name) == 0) return entry.mask;
    if (std::strcmp(name, "LOG_TRACE") == 0) {
        std::snprintf(text, sizeof(text), "%s",
                      "Mox not supported the log mask setting of LOG_TRACE. The log mask has now been automatically "
                      "set to LOG_DEBUG.");
        if (warning) *warning = text;
        return 0xff;
    }
    const bool ank = isAnkMode_() != 0;
    const char* file = ank ? "ank.conf" : "qrt.conf";
    std::snprintf(text, sizeof(text),
                  "Invalid log mask %s defined in the %s file, system will default to %s. To change the log mask, "
                  "modify the %s setting in the %s file.",
                  name, file, "LOG_WARNING", ank ? "ANK_LOG_MASK" : "QRT_LOG_MASK", file);
    if (warning) *warning = text;
    return 0x1f;
}

extern "C" void setLogMask_(uint32_t mask) { g_mask = mask; }

extern "C" int getLogClass_(const char* classes, const char* timing) {
    static const struct {
        const char* name;
        uint32_t bit;
    } kClasses[] = {
        {"LC_SCHED", LC_SCHED},     {"LC_EXEC", LC_EXEC},         {"LC_TRACE", LC_TRACE},   {"LC_COMM", LC_COMM},
        {"LC_XDR", LC_XDR},         {"LC_CHKPNT", LC_CHKPNT},     {"LC_FILE", LC_FILE},     {"LC_AFS", LC_AFS},
        {"LC_AUTH", LC_AUTH},       {"LC_HANG", LC_HANG},         {"LC_MULTI", LC_MULTI},   {"LC_SIGNAL", LC_SIGNAL},
        {"LC_DCE", LC_DCE},         {"LC_KUG", LC_KUG},           {"LC_MEMORY", LC_MEMORY}, {"LC_SYS", LC_SYS},
        {"LC_JLIMIT", LC_JLIMIT},   {"LC_FAIR", LC_FAIR},         {"LC_PREEMPT", LC_PREEMPT}, {"LC_PEND", LC_PEND},
        {"LC_EEVENTD", LC_EEVENTD}, {"LC_LOADINDX", LC_LOADINDX}, {"LC_JGRP", LC_JGRP},     {"LC_JARRAY", LC_JARRAY},
        {"LC_MPI", LC_MPI},         {"LC_EMOX", LC_EMOX},         {"LC_M_LOG", LC_M_LOG},   {"LC_PERFM", LC_PERFM},
        {"LC_DLOG", LC_DLOG},       {"LC_HPC", LC_HPC},           {"LC_XDRVERSION", LC_XDRVERSION},
    };
    uint32_t mask = 0;
    if (classes) {
        std::string words(classes);
        for (size_t at = 0; at < words.size();) {
            const size_t start = words.find_first_not_of(" \t", at);
            if (start == std::string::npos) break;
            const size_t end = std::min(words.find_first_of(" \t", start), words.size());
            const std::string name = words.substr(start, end - start);
            for (const auto& entry : kClasses)
                if (name == entry.name) mask |= entry.bit;
            at = end;
        }
    }
    logclass = mask;
    timinglevel = timing && isInteger_(timing) ? std::atoi(timing) : 0;
    ns_setDebugMask_(logclass);
    return 0;
}

extern "C" const char* formatLogTime_(int, int form, const time_t* when) {
    static char text[64];
    char full[32] = "";
    const time_t t = when ? *when : time(nullptr);
    struct tm local;
    localtime_r(&t, &local);
    ctime_r(&t, full);  // "Wed Jun 30 21:49:08 1993\n"
    const std::string base(full);
    switch (form) {
    case 1:
        std::snprintf(text, sizeof(text), "%s", base.substr(0, 24).c_str());
        break;
    case 2:
        std::snprintf(text, sizeof(text), "%s", base.substr(4, 20).c_str());
        break;
    case 3:
        std::snprintf(text, sizeof(text), "%s", base.substr(0, 19).c_str());
        break;
    case 4:
        std::snprintf(text, sizeof(text), "%s", base.substr(4, 12).c_str());
        break;
    case 5:
        std::snprintf(text, sizeof(text), "%.2d/%.2d/%.4d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
        break;
    case 6:
        std::snprintf(text, sizeof(text), "%.2d:%.2d:%.2d", local.tm_hour, local.tm_min, local.tm_sec);
        break;
    default:
        std::snprintf(text, sizeof(text), "%s", base.c_str());
        break;
    }
    return text;
}

extern "C" void initTimeFormats_(void) {
    static const char* const kFormats[7] = {"%Ec\n",        "%a %b %d %T %Y", "%b %d %T %Y", "%a %b %d %T",
                                            "%b %d %H:%M", "%m/%d/%Y",       "%H:%M:%S"};
    for (int i = 0; i < 7; ++i) qrtTimeFormats[i] = kFormats[i];
    qrtTimeFormats[7] = getFallbackLogDir_();
}

extern "C" void writeLogLine_(int level, FILE* stream, const char* format, va_list args, int errnoValue) {
    if (!stream || !format) return;
    const std::string text = formatText(format, args, errnoValue);
    const time_t t = now();
    if (text == g_lines.last && t - g_lines.lastWritten < kRepeatWindow) {
        ++g_lines.repeats;
        g_lines.lastRepeat = t;
        return;
    }
    const int pid = static_cast<int>(getpid());
    const int tid = static_cast<int>(gettid());
    if (g_lines.repeats > 0) {
        std::fprintf(stream, "%s %d:%d ", formatLogTime_(0, 2, &g_lines.lastRepeat), pid, tid);
        std::fprintf(stream, "Last message repeated %d time(s).\n", g_lines.repeats);
    }
    std::fprintf(stream, "%s %d:%d ", formatLogTime_(0, 2, &t), pid, tid);
    if (level == -1)
        std::fprintf(stream, "%s %s\n", kVersion, text.c_str());
    else
        std::fprintf(stream, "%d %s %s\n", level, kVersion, text.c_str());
    std::fflush(stream);
    g_lines.last = text;
    g_lines.lastWritten = t;
    g_lines.repeats = 0;
}

extern "C" int logToStream_(FILE* stream, const char* format, ...) {
    const int saved = errno;
    va_list args;
    va_start(args, format);
    {
        LogLock lock;
        writeLogLine_(-1, stream, format, args, saved);
    }
    va_end(args);
    errno = saved;
    return 0;
}

extern "C" int logMessage_(int level, const char* format, ...) {
    const int saved = errno;
    if (!format) return 0;
    const bool wanted = (g_mask & (1u << (static_cast<unsigned>(level) % 32))) != 0;
    va_list args;
    va_start(args, format);
    bool done = false;
    if (g_state == kStandardError) {
        if (wanted) {
            LogLock lock;
            writeLogLine_(level, stderr, format, args, saved);
        }
        done = true;
    } else if (g_fileName[0]) {
        if (!wanted) {
            done = true;
        } else {
            LogLock lock;
            const int fd = openLogFile(g_fileName);
            FILE* file = fd >= 0 ? fdopen(fd, "a") : nullptr;
            if (file) {
                if (g_state == kSystemLog) {
                    closelog();
                    g_state = kLogFile;
                }
                va_list copy;
                va_copy(copy, args);
                passToEventLog(level, formatText(format, copy, saved));
                va_end(copy);
                writeLogLine_(level, file, format, args, saved);
                std::fclose(file);
                done = true;
            } else {
                if (fd >= 0) ::close(fd);
                if (g_state == kLogFile) {
                    g_state = kSystemLog;
                    openSystemLog();
                }
            }
        }
    }
    if (!done && wanted) {
        passToEventLog(std::min(level, LOG_DEBUG), formatText(format, args, saved));
        closelog();
    }
    va_end(args);
    errno = saved;
    return 0;
}

extern "C" void openLog_(const char* identity, const char* directory, int toStderr, const char* maskName) {
    const int saved = errno;
    pthread_once(&g_lockOnce, makeLock);
    std::string warning;
    bool opened = false;
    if (!directory || std::strlen(directory) <= 1024) {
        std::snprintf(g_identity, sizeof(g_identity), "%s", identity ? identity : "");
        char* text = nullptr;
        g_mask = getLogMask_(&text, maskName);
        if (text) warning = text;
        if (toStderr) {
            g_state = kStandardError;
            g_fileName[0] = '\0';
            errno = saved;
            return;
        }
        const char* folder = directory && *directory ? directory : getTempDir_();
        const char* hostName = qs_getmyhostname2();
        if (hostName) {
            std::string host(hostName);
            const size_t colon = host.find(':');
            if (colon != std::string::npos) host[colon] = '.';
            const std::string base = std::string(g_identity) + ".log." + host;
            const std::string fallback = std::string(getFallbackLogDir_()) + "/" + base;
            std::string path = std::string(folder) + "/" + base + ".txt";
            struct stat st;
            const int found = ::lstat(path.c_str(), &st);
            int fd = -1;
            if ((found == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1) || (found != 0 && errno == ENOENT)) {
                fd = openLogFile(path.c_str());
                if (fd < 0) {
                    path = fallback + ".txt";
                    fd = openLogFile(path.c_str());
                }
            } else {
                path = fallback;
                fd = openLogFile(path.c_str());
            }
            if (fd >= 0 && path.size() < sizeof(g_fileName)) {
                ::close(fd);
                LogLock lock;
                std::snprintf(g_fileName, sizeof(g_fileName), "%s", path.c_str());
                g_state = kLogFile;
                opened = true;
            } else if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    if (!opened) {
        LogLock lock;
        g_state = kSystemLog;
        g_fileName[0] = '\0';
        openSystemLog();
    }
    logWarning(warning);
    errno = saved;
}

extern "C" const char* getLogFileName_(void) { return g_fileName; }

extern "C" void setLogFileName_(const char* name) {
    LogLock lock;
    std::snprintf(g_fileName, sizeof(g_fileName), "%s", name ? name : "");
}

extern "C" void clearLogFile_(void) {
    LogLock lock;
    g_fileName[0] = '\0';
}

extern "C" void closeLogFile_(int flag) {
    LogLock lock;
    if (flag != 1 || !g_fileName[0] || isDebugMask(g_mask)) return;
    // Only ever narrowed to 0644, never widened.
    struct stat st;
    if (::stat(g_fileName, &st) == 0 && (st.st_mode & 0133) != 0) ::chmod(g_fileName, st.st_mode & 0644);
    g_state = kSystemLog;
}

extern "C" void ensureSyslog_(void) {
    if (g_state == kSystemLog) closelog();
}

extern "C" int setLogTimeDone_(void) {
    g_timeDone = 1;
    return 0;
}

extern "C" int getLogState_(void) { return g_state; }

extern "C" void setLogClock_(time_t (*clock)(void)) {
    LogLock lock;
    g_clock = clock;
}
