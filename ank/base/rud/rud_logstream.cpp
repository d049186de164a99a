// The stream of the log's one "SYSLOG" appender: the log file, its host
// name, repeat suppression and the line format.
#include "baseutil.h"
#include "nameservice.h"
#include "rud_log_internal.h"
#include "sysprims.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kRepeatWindowSeconds = 600;

char* copyText(const char* text) { return text ? strdup(text) : nullptr; }

bool isDirectory(const char* path) {
    struct stat info;
    return path && *path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Linux: the given directory when it exists, else TMPDIR, else /tmp.
char* fallbackDirectory(const char* given) {
    if (isDirectory(given)) return copyText(given);
    const char* temporary = std::getenv("TMPDIR");
    return copyText(temporary && *temporary ? temporary : "/tmp");
}

volatile int g_libLockReady = 0;
pthread_mutex_t g_libLock;

// The directory of ank.conf: ANK_ENVDIR, else ANK_CONFDIR; longer than 1024
// characters is refused.
bool confFilePath(char* path, size_t size) {
    const char* directory = std::getenv("ANK_ENVDIR");
    if (!directory || !*directory) directory = std::getenv("ANK_CONFDIR");
    if (!directory || !*directory || std::strlen(directory) > 1024) return false;
    return std::snprintf(path, size, "%s/ank.conf", directory) < static_cast<int>(size);
}

// A new log file goes to the owner of ank.conf; only root can hand it over,
// so other processes keep it as their own.
void handToConfOwner(const char* path) {
    if (geteuid() != 0) return;
    char confPath[1100];
    struct stat info;
    if (!confFilePath(confPath, sizeof(confPath)) || stat(confPath, &info) != 0) return;
    ntChown_(path, info.st_uid, info.st_gid);
}

// Opens path for appending without following a link and keeps it only when
// the opened file is a regular file with one link: checking the name first
// and opening it afterwards would let a link planted in between redirect
// the log into another user's file.
FILE* openLogPath(const char* path) {
    bool created = true;
    int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = open(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        close(fd);
        return nullptr;
    }
    if (created) {
        fchmod(fd, 0644);
        handToConfOwner(path);
    }
    FILE* file = fdopen(fd, "a");
    if (!file) close(fd);
    return file;
}

FILE* openInDirectory(const char* directory, const char* name, const char* host) {
    if (!directory) return nullptr;
    char path[4096];
    if (std::snprintf(path, sizeof(path), "%s/%s.log.%s.txt", directory, name, host) >= static_cast<int>(sizeof(path)))
        return nullptr;
    return openLogPath(path);
}

// 0 on success (a file, or nothing to open), -1 without a stream.
int openLogFile(RudLogStream* stream) {
    if (!stream) return -1;
    if (stream->flags & RUD_LOG_TO_STDERR) return 0;
    char host[1025] = "";
    if (stream->flags & RUD_LOG_TO_FILE) {
        winsockStartup_();
        std::snprintf(host, sizeof(host), "%s", rudLogHostName_());
        if (!host[0]) stream->flags |= RUD_LOG_UNUSABLE;
        if (char* colon = std::strchr(host, ':')) *colon = '.';
    }
    if (!(stream->flags & RUD_LOG_TO_FILE) || (stream->flags & RUD_LOG_UNUSABLE)) return 0;
    stream->file = openInDirectory(stream->directory, stream->name, host);
    if (!stream->file) stream->file = openInDirectory(stream->fallback, stream->name, host);
    if (!stream->file) stream->flags |= RUD_LOG_UNUSABLE;
    return 0;
}

void closeLogFile(RudLogStream* stream) {
    if (stream->file) std::fclose(stream->file);
    stream->file = nullptr;
}

int threadId() { return static_cast<int>(syscall(SYS_gettid)); }

void formatTime(time_t when, char* buffer, size_t size) {
    struct tm local;
    localtime_r(&when, &local);
    if (std::strftime(buffer, size, "%Y-%m-%d %H:%M:%S.000 %Z", &local) == 0) buffer[0] = '\0';
}

void writeLines(FILE* out, int32_t repeats, time_t rememberedTime, time_t when, int level, const char* text) {
    char stamp[64];
    if (repeats > 0) {
        formatTime(rememberedTime, stamp, sizeof(stamp));
        std::fprintf(out, "%s [%d:%d] ", stamp, static_cast<int>(getpid()), threadId());
        std::fprintf(out, "Last message repeated %d time(s).\n", repeats);
    }
    formatTime(when, stamp, sizeof(stamp));
    std::fprintf(out, "%s %s [%d:%d] ", stamp, rudLogLevelName_(level), static_cast<int>(getpid()), threadId());
    std::fprintf(out, "%s\n", text);
    std::fflush(out);
}

int writeUnlocked(RudLogStream* stream, time_t when, int level, const char* text) {
    if ((stream->flags & RUD_LOG_NO_REPEAT) && std::strcmp(text, stream->remembered) == 0 &&
        when - stream->rememberedTime < kRepeatWindowSeconds) {
        ++stream->repeats;
        stream->rememberedTime = when;
        return 0;
    }
    const int32_t repeats = stream->repeats;
    const time_t rememberedTime = stream->rememberedTime;
    std::snprintf(stream->remembered, sizeof(stream->remembered), "%s", text);
    stream->repeats = 0;
    stream->rememberedTime = when;

    if (stream->flags & RUD_LOG_TO_STDERR) {
        writeLines(stderr, repeats, rememberedTime, when, level, text);
        return 0;
    }
    if (!((stream->flags & RUD_LOG_KEEP_OPEN) && stream->file) && openLogFile(stream) != 0) return -1;
    if (stream->flags & RUD_LOG_UNUSABLE) return 0;
    if (!stream->file) return -1;
    writeLines(stream->file, repeats, rememberedTime, when, level, text);
    if (!(stream->flags & RUD_LOG_KEEP_OPEN)) closeLogFile(stream);
    return 0;
}

}  // namespace

extern "C" const char* rudLogHostName_(void) {
    static char host[1025];
    static bool computed = false;
    initLibLock_(&g_libLockReady, &g_libLock);
    pthread_mutex_lock(&g_libLock);
    if (!computed) {
        computed = true;
        char local[1025] = "";
        if (gethostname(local, sizeof(local) - 1) == 0 && local[0] &&
            ns_getHostNameByName_(local, host, sizeof(host))) {
            for (char* c = host; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
        } else {
            host[0] = '\0';
        }
    }
    pthread_mutex_unlock(&g_libLock);
    return host;
}

extern "C" RudLogStream* rudLogStreamCreate_(const char* name, const char* directory, int32_t flags) {
    if (!name) return nullptr;
    auto* stream = static_cast<RudLogStream*>(std::calloc(1, sizeof(RudLogStream)));
    if (!stream) return nullptr;
    stream->flags = flags;
    stream->name = copyText(name);
    stream->directory = copyText(directory);
    stream->fallback = fallbackDirectory(nullptr);
    if (!stream->name || (directory && !stream->directory) || !stream->fallback) {
        rudLogStreamFree_(stream);
        return nullptr;
    }
    pthread_mutex_init(&stream->lock, nullptr);
    openLogFile(stream);
    if (!(stream->flags & RUD_LOG_KEEP_OPEN)) closeLogFile(stream);
    return stream;
}

extern "C" void rudLogStreamFree_(RudLogStream* stream) {
    if (!stream) return;
    closeLogFile(stream);
    std::free(stream->name);
    std::free(stream->directory);
    std::free(stream->fallback);
    std::free(stream);
}

extern "C" int rudLogStreamWrite_(RudLogStream* stream, time_t when, int level, const char* text) {
    if (!stream || !text) return -1;
    pthread_mutex_lock(&stream->lock);
    const int result = writeUnlocked(stream, when, level, text);
    pthread_mutex_unlock(&stream->lock);
    return result;
}
