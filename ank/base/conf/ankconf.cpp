// The orchestration client's ank.conf reader and writer.
#include "ank/base/conf/ankconf.h"

#include "ank/base/util/baseutil.h"
#include "ank/base/conf/confscan.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/support/rud_log.h"
#include "platform/winreg/winreg.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads KEY=value lines into a caller's table of names and values, and rewrites single keys in
// such a file. readAnkConf_ fills the table from the file and then from the registry, and
// readAnkConfOverlay_ adds the environment; each later source replaces the values of the earlier
// one through storeKeyValue_. The table ends at the entry with a null paramName and owns its
// values as heap strings. setAnkConfValue_ writes a changed copy beside the file and lets
// saferename move it into place.
const char* const kRegistryNames[] = {"ANK_SERVERDIR", "ANK_BINDIR",        "ANK_LIBDIR", "ANK_TMPDIR",
                                      "ANK_LOGDIR",    "ANK_LOCAL_CONFDIR", "ANK_TOP"};

void ankconfSleepPause(int milliseconds) { usleep(static_cast<useconds_t>(milliseconds) * 1000); }
// A replaceable hook: saferename waits through this pointer, so setSafeRenamePause_ can shorten or
// observe the pauses.
void (*g_renamePause)(int) = ankconfSleepPause;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool ankconfFileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The machine-wide key is tried only when the user's key cannot be opened. A value missing from
// the user's key is not looked up in the other one.
void readRegistry(const char* clusterId, bool withLogDir, struct config_param* table) {
    std::string name = "SOFTWARE\\Corvane\\Ank";
    if (clusterId && *clusterId) name += std::string("\\") + clusterId;
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, name.c_str(), &key) != ERROR_SUCCESS &&
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, name.c_str(), &key) != ERROR_SUCCESS)
        return;
    for (const char* value : kRegistryNames) {
        if (!withLogDir && std::strcmp(value, "ANK_LOGDIR") == 0) continue;
        char buffer[512];
        uint32_t type = 0;
        // The size goes in as the room in buffer and comes back as the length of the data, so it
        // must be set anew for each value. A value that cannot be read is skipped and the table
        // keeps what the file gave.
        uint32_t size = sizeof(buffer);
        if (RegQueryValueEx(key, value, &type, reinterpret_cast<uint8_t*>(buffer), &size) != ERROR_SUCCESS) continue;
        if (type != REG_SZ || size <= 1) continue;
        // The size includes the closing NUL: a four-letter text has size 5 and its end is set at
        // index 4. Size 1 is an empty text, skipped above.
        buffer[size - 1] = '\0';
        storeKeyValue_(table, value, buffer);
    }
    RegCloseKey(key);
}

// The folder part of a path, for its fsync.
std::string folderOf(const char* path) {
    // "/etc/ank/ank.conf" gives "/etc/ank", "/ank.conf" gives "/", and a bare "ank.conf" gives
    // ".".
    const char* slash = std::strrchr(path, '/');
    if (!slash) return ".";
    if (slash == path) return "/";
    return std::string(path, slash - path);
}

bool syncFile(const char* path, int flags) {
    int fd = ::open(path, flags | O_CLOEXEC);
    if (fd < 0) return false;
    // EINVAL means that the descriptor's file system does not support fsync, which is not counted
    // as a failure.
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

// Mend: the temporary file is created exclusively, never through a link,
// with the mode of the file it replaces; a leftover temporary file is
// removed first only when it is a regular file of the caller's own.
int openTemporary(const std::string& temporary, mode_t mode) {
    struct stat st;
    if (::lstat(temporary.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            rud_logMessage(LOG_ERR, "%s: refusing the leftover temporary file <%s>", "setAnkConfValue_",
                           temporary.c_str());
            return -1;
        }
        if (::unlink(temporary.c_str()) != 0) return -1;
    }
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    // open reduces the mode by the umask: 0664 under umask 022 would become 0644. fchmod restores
    // the full mode.
    if (fd >= 0) ::fchmod(fd, mode);
    return fd;
}

// Every word is followed by a blank, the last one too: key K with words a and b gives K="a b ". A
// null word adds just its blank.
std::string keyLine(const char* key, int wordCount, char** words) {
    std::string line = std::string(key) + "=\"";
    for (int i = 0; i < wordCount; ++i) line += std::string(words[i] ? words[i] : "") + " ";
    return line + "\"\n";
}

// write may take only part of the text, so the loop goes on from done. An empty text succeeds
// without a write, which setAnkConfValue_ uses to drop a line.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

extern "C" void setSafeRenamePause_(void (*pause)(int milliseconds)) { g_renamePause = pause ? pause : ankconfSleepPause; }

// Sets every entry with this name. A key that is not in the table is ignored and still gives 0, so
// the table decides which keys are read. A null value clears the entry.
extern "C" int storeKeyValue_(struct config_param* table, const char* key, const char* value) {
    if (!table || !key) {
        rud_errno = 1;
        return -1;
    }
    for (struct config_param* p = table; p->paramName; ++p) {
        if (std::strcmp(p->paramName, key) != 0) continue;
        char* copy = nullptr;
        // The copy is made before the old value is freed, so when memory runs out the entry keeps
        // its value.
        if (value && !(copy = strdup(value))) {
            rud_errno = 2;
            return -1;
        }
        std::free(p->paramValue);
        p->paramValue = copy;
    }
    return 0;
}

// Frees the values only; the names stay, so the table can be filled again by readAnkConf_.
extern "C" void clearKeyTable_(struct config_param* table) {
    for (struct config_param* p = table; p && p->paramName; ++p) {
        std::free(p->paramValue);
        p->paramValue = nullptr;
    }
}

extern "C" int applyKeyEnvOverrides_(struct config_param* table) {
    for (struct config_param* p = table; p && p->paramName; ++p) {
        const char* value = std::getenv(p->paramName);
        // A variable that is set but empty also overrides, leaving an empty text in the entry.
        if (value && storeKeyValue_(table, p->paramName, value) < 0) return -1;
    }
    return 0;
}

// ANK_ENVDIR comes before ANK_CONFDIR, and either counts only if it holds an ank.conf; the system
// root is used without that test. The caller frees the result.
extern "C" char* defaultAnkConfPath_(void) {
    std::string chosen;
    for (const char* variable : {"ANK_ENVDIR", "ANK_CONFDIR"}) {
        const char* dir = std::getenv(variable);
        if (dir && *dir && ankconfFileExists(std::string(dir) + "/ank.conf")) {
            chosen = std::string(dir) + "/ank.conf";
            break;
        }
    }
    if (chosen.empty()) {
        std::string root = getSystemRoot_();
        chosen = root + (root.back() == '/' ? "" : "/") + "ank.conf";
    }
    if (chosen.size() > 255) chosen.resize(255);
    return strdup(chosen.c_str());
}

// Accepts KEY=value and KEY="some words", with blanks allowed around the whole but not beside the
// equals sign. KEY= gives an empty value. Anything left after the value makes the line malformed,
// rud_errno 41. key and value must each have room for the whole line and its NUL; they are written
// only on success.
extern "C" int parseAnkConfLine_(const char* line, char* key, char* value) {
    if (!line || !key || !value) {
        rud_errno = 1;
        return -1;
    }
    const char* p = line;
    while (isBlank(*p)) ++p;
    const char* keyStart = p;
    while (*p && !isBlank(*p) && *p != '=') ++p;
    if (p == keyStart || *p != '=') {
        rud_errno = 41;
        return -1;
    }
    std::string k(keyStart, p);
    ++p;
    std::string v;
    if (*p == '"') {
        // The first quote after the opening one ends the value; there is no escape for a quote
        // inside.
        const char* close = std::strchr(p + 1, '"');
        if (!close) {
            rud_errno = 41;
            return -1;
        }
        v.assign(p + 1, close);
        p = close + 1;
    } else if (*p && isBlank(*p)) {
        rud_errno = 41;
        return -1;
    } else {
        const char* start = p;
        while (*p && !isBlank(*p)) ++p;
        v.assign(start, p);
    }
    while (isBlank(*p)) ++p;
    if (*p) {
        rud_errno = 41;
        return -1;
    }
    std::memcpy(key, k.c_str(), k.size() + 1);
    std::memcpy(value, v.c_str(), v.size() + 1);
    return 0;
}

extern "C" int readAnkConf_(const char* path, struct config_param* table) {
    if (!table) {
        rud_errno = 1;
        return -1;
    }
    // Only a table without values is accepted, so a filled one needs clearKeyTable_ first.
    for (struct config_param* p = table; p->paramName; ++p)
        if (p->paramValue) {
            rud_errno = 1;
            return -1;
        }
    FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) {
        char* fallback = defaultAnkConfPath_();
        if (fallback) file = std::fopen(fallback, "r");
        std::free(fallback);
    }
    if (!file) {
        rud_errno = 31;
        return -1;
    }
    char* buffer = nullptr;
    int size = 0;
    int lineCount = 0;
    std::string clusterId;
    bool withLogDir = true;
    int result = 0;
    // Cleared so that the test for 2 after the loop sees only an error of this read.
    rud_errno = 0;
    while (char* line = readLineInto_(file, &lineCount, 1, &buffer, &size)) {
        std::vector<char> key(std::strlen(line) + 1), value(std::strlen(line) + 1);
        // Malformed lines are skipped and do not fail the read, but they can leave 41 in
        // rud_errno; callers should go by the return value.
        if (parseAnkConfLine_(line, key.data(), value.data()) < 0) continue;
        // The cluster name selects the registry key and may stand on any line, so the registry is
        // read only after the whole file. The last such line counts.
        if (std::strcmp(key.data(), "ANK_CLUSTER_ID") == 0) clusterId = value.data();
        if (storeKeyValue_(table, key.data(), value.data()) < 0) {
            result = -1;
            break;
        }
        if (strcasecmp(key.data(), "ANK_LOGDIR_USE_WIN_REG") == 0)
            withLogDir = strcasecmp(value.data(), "N") != 0;
    }
    if (result == 0 && rud_errno == 2) result = -1;  // a line that did not fit in memory
    if (result == 0) readRegistry(clusterId.c_str(), withLogDir, table);
    std::fclose(file);
    std::free(buffer);
    // A failed read leaves no partial values behind, so the same table can be passed again.
    if (result < 0) clearKeyTable_(table);
    return result;
}

extern "C" int readAnkConfOverlay_(const char* path, struct config_param* table) {
    if (table) {
        // The result is not used: without a readable file the environment values are still
        // applied, and the call gives 0.
        readAnkConf_(path, table);
        applyKeyEnvOverrides_(table);
    }
    return 0;
}

// With words, each line of the key is replaced, or a line is added at the end if there was none.
// Without words, the lines of the key are removed.
extern "C" int setAnkConfValue_(const char* path, const char* key, int wordCount, char** words) {
    if (!path || !key || !*key) return -1;
    const std::string temporary = std::string(path) + ".tmp";
    FILE* in = std::fopen(path, "r");
    if (!in) return -1;
    struct stat st;
    if (::fstat(fileno(in), &st) != 0) {
        std::fclose(in);
        return -1;
    }
    int out = openTemporary(temporary, st.st_mode & 07777);
    if (out < 0) {
        std::fclose(in);
        return -1;
    }
    const bool withWords = wordCount > 0 && words;
    const std::string replacement = withWords ? keyLine(key, wordCount, words) : std::string();
    const size_t keyLength = std::strlen(key);
    bool matched = false;
    bool ok = true;
    // Mend: whole lines of any length; only a line's start is a key.
    char* line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while (ok && (length = ::getline(&line, &capacity, in)) >= 0) {
        const char* equals = static_cast<const char*>(std::memchr(line, '=', static_cast<size_t>(length)));
        // Comparing the length first keeps a key from matching a longer one: ANK_TOP leaves a line
        // ANK_TOPDIR=x alone.
        if (equals && static_cast<size_t>(equals - line) == keyLength && std::memcmp(line, key, keyLength) == 0) {
            matched = true;
            ok = writeAll(out, replacement);
        } else {
            ok = writeAll(out, std::string(line, static_cast<size_t>(length)));
        }
    }
    std::free(line);
    std::fclose(in);
    if (ok && !matched && withWords) ok = writeAll(out, replacement);
    // Some file systems report a failed write only at close, so this result is checked before the
    // old file is replaced.
    if (::close(out) != 0) ok = false;
    if (!ok) {
        ::unlink(temporary.c_str());
        return -1;
    }
    return saferename(temporary.c_str(), path);
}

// Linux: the move is rename(2), with the new file and then the folder
// flushed to disk (what the write-through move gives).
extern "C" int saferename(const char* from, const char* to) {
    if (!from || !to) return -1;
    // The contents go to disk before the rename; otherwise a crash could leave the new name on a
    // file whose data was never written.
    syncFile(from, O_RDONLY);
    int failures = 0;
    int error = 0;
    while (::rename(from, to) != 0) {
        error = errno;
        rud_logMessage(LOG_ERR, "%s: MoveFileEx() failed (%d)", "saferename", error);
        // Any rename error is retried. The 50th failure gives up without a pause, so with the
        // default pause the call sleeps 49 times 100 ms, about 4.9 s.
        if (++failures >= 50) {
            rud_logMessage(LOG_ERR, "%s: MoveFileEx() failed after %d attempts (%d)", "saferename", failures, error);
            return -1;
        }
        g_renamePause(100);
    }
    // The rename itself is a change to the folder, so the folder is flushed too.
    syncFile(folderOf(to).c_str(), O_RDONLY | O_DIRECTORY);
    if (failures > 0)
        rud_logMessage(LOG_WARNING, "%s: MoveFileEx() succeeded after %d attempts", "saferename", failures);
    return 0;
}

extern "C" int putenvTracked_(const char* name, const char* value) { return putEnvKeep_(name, value); }
