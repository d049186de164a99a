// Registry values, network paths, executable paths and pipe requests.
#include "ank/base/sys/winreg_client.h"

#include "ank/base/util/mbtext.h"
#include "platform/npipe/npipe.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include <strings.h>
#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kQrtKey[] = "SOFTWARE\\Corvane\\Qrt";
const int kPipeMax = 1024;

}  // namespace

extern "C" int32_t queryRegKeyValue(HKEY root, const char* subKey, const char* name,
                                    uint32_t* type, uint8_t* data, uint32_t* size) {
    static const char fname[] = "queryRegKeyValue";
    HKEY key = nullptr;
    int32_t rc = RegOpenKeyEx(root, subKey, &key);
    if (rc != ERROR_SUCCESS) {
        logMessage_(LOG_DEBUG, "%s: RegOpenKeyEx failed, error %ld", fname, static_cast<long>(rc));
        return rc;
    }
    if (name) {
        rc = RegQueryValueEx(key, name, type, data, size);
        if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
            logMessage_(LOG_DEBUG, "%s: RegQueryValueEx 2 failed, error %ld", fname,
                        static_cast<long>(rc));
    }
    RegCloseKey(key);
    return rc;
}

extern "C" int32_t qrtSetKeyValue(HKEY root, const char* subKey, const char* name, int set,
                                  uint32_t type, const uint8_t* data, uint32_t size) {
    static const char fname[] = "qrtSetKeyValue";
    HKEY key = nullptr;
    int32_t rc = RegCreateKeyEx(root, subKey, &key, nullptr);
    if (rc != ERROR_SUCCESS) {
        logMessage_(LOG_ERR, "%s: RegCreateKeyEx failed, error %ld", fname, static_cast<long>(rc));
        return rc;
    }
    if (set) {
        rc = RegSetValueEx(key, name, type, data, size);
        if (rc != ERROR_SUCCESS)
            logMessage_(LOG_ERR, "%s: RegSetValueEx failed, error %ld", fname, static_cast<long>(rc));
    } else {
        rc = RegDeleteValue(key, name);
        if (rc != ERROR_SUCCESS)
            logMessage_(LOG_ERR, "%s: RegDeleteValue failed, error %ld", fname,
                        static_cast<long>(rc));
    }
    RegCloseKey(key);
    return rc;
}

extern "C" void syncClusterIds_(void) {
    // In Ank mode the Ank value wins, in Qrt mode the Qrt value.
    if (isAnkMode_())
        syncParamPair_(&qrtParams[QRT_CLUSTER_ID_].paramValue, &qrtParams[ANK_CLUSTER_ID_].paramValue);
    else
        syncParamPair_(&qrtParams[ANK_CLUSTER_ID_].paramValue, &qrtParams[QRT_CLUSTER_ID_].paramValue);
}

extern "C" int useLocalNtAccounts_(void) {
    syncClusterIds_();
    std::string keyName = kQrtKey;
    const char* cluster = qrtParams[ANK_CLUSTER_ID_].paramValue;
    if (cluster) keyName += std::string("\\") + cluster;
    char value[512] = {0};
    uint32_t size = sizeof(value) - 1;
    uint32_t type = 0;
    if (queryRegKeyValue(HKEY_LOCAL_MACHINE, keyName.c_str(), "QRT_USE_LOCAL_NT", &type,
                         reinterpret_cast<uint8_t*>(value), &size) != ERROR_SUCCESS)
        return 0;
    return value[0] == 'y' || value[0] == 'Y';
}

// Linux adaptation: the command interpreter has no network-folder check.
extern "C" void disableUncCheck_(void) {}

// Linux adaptation: there are no redirected network drives, so every path is
// already its universal name.
extern "C" char* getUniversalPath_(char* path) { return path; }

extern "C" char* getUniversalCwd_(char* buffer) {
    if (!buffer) return nullptr;
    if (!getcwd(buffer, 1024)) buffer[0] = '\0';
    return buffer;
}

// Linux adaptation: the checks stay; a UNC path cannot be redirected to a
// drive on Linux and answers 50 (not supported).
extern "C" int getNetUseConnection(char* path) {
    static const char fname[] = "getNetUseConnection";
    if (!path) {
        logMessage_(LOG_ERR, "%s: NULL input", fname);
        return 1;
    }
    const char* p = path + std::strspn(path, " \t\r\n");
    if (std::strncmp(p, "\\\\", 2) != 0) {
        if (logclass & LC_TRACE)
            logMessage_(LOG_DEBUG, "%s: Non UNC path, no mapping is reqired", fname);
        return 1;
    }
    const char* hostEnd = mbStrChr_(p + 2, '\\');
    if (!hostEnd) {
        if (logclass & LC_TRACE)
            logMessage_(LOG_DEBUG, "%s: %s Input error, no mapping is performed", fname, path);
        return 1;
    }
    errno = ENOTSUP;
    logMessage_(LOG_ERR, "%s: WNetUseConnection failed: %N", fname);
    return 50;
}

extern "C" int cancelNetUseConnection(const char* path) {
    static const char fname[] = "cancelNetUseConnection";
    if (!path) {
        logMessage_(LOG_ERR, "%s: NULL Input", fname);
        return 1;
    }
    const char* p = path + std::strspn(path, " \t\r\n");
    if (p[0] && p[1] == ':') return 50;  // Linux adaptation: no drive redirections
    if (logclass & LC_TRACE)
        logMessage_(LOG_DEBUG, "%s: %s local disk resource, no disconnection is performed", fname,
                    path);
    return 0;
}

namespace {

// The executable of a process through /proc (Linux adaptation of the first
// module's file name). false when it cannot be read.
bool readExePath(int pid, char* path) {
    char link[64];
    std::snprintf(link, sizeof(link), "/proc/%d/exe", pid);
    ssize_t n = readlink(link, path, 1023);
    if (n <= 0) return false;
    path[n] = '\0';
    return true;
}

}  // namespace

extern "C" int getBinaryPathByProcHandle(int process, char* path) {
    if (!path) return 0;
    if (!readExePath(process, path)) {
        logMessage_(LOG_ERR, "%s: GetModuleFileNameEx failed: %N", "getBinaryPathByProcHandle");
        return 0;
    }
    return 1;
}

extern "C" int getBinaryPathByPid(int pid, char* path) {
    static const char fname[] = "getBinaryPathByPid";
    if (pid <= 0 || (kill(pid, 0) != 0 && errno == ESRCH)) {
        logMessage_(LOG_ERR, "%s: OpenProcess failed: %N", fname);
        return 0;
    }
    if (!getBinaryPathByProcHandle(pid, path)) {
        logMessage_(LOG_ERR, "%s: getBinaryPathByProcHandle failed", fname);
        return 0;
    }
    return 1;
}

extern "C" int getBinaryNameByProcHandle_(int process, char* name) {
    char path[1024];
    if (!name || !readExePath(process, path)) return 0;
    const char* slash = std::strrchr(path, '/');
    std::strcpy(name, slash ? slash + 1 : path);
    return 1;
}

extern "C" int getBinaryNameByPid_(int pid, char* name) {
    return pid > 0 && getBinaryNameByProcHandle_(pid, name);
}

namespace {

// Linux adaptation: pipes reach this host only.
bool isThisHost(const char* host) {
    if (!host || !*host || std::strcmp(host, ".") == 0) return true;
    char mine[256] = {0};
    if (gethostname(mine, sizeof(mine) - 1) != 0) return false;
    if (strcasecmp(host, mine) == 0) return true;
    size_t shortLen = std::strcspn(mine, ".");
    return std::strlen(host) == shortLen && strncasecmp(host, mine, shortLen) == 0;
}

}  // namespace

extern "C" int pipeRequest_(const char* host, const char* service, int type, const char* request,
                            char* reply) {
    if (!service || !request) return 9;
    if (std::strlen(request) > 1020) return 12;
    if (!isThisHost(host)) return 9;
    char path[kPipeMax];
    std::snprintf(path, sizeof(path), "\\\\.\\pipe\\%s.%s", service,
                  (type == 3 || type == 30) ? "passwdnpp" : "srvnpp");
    for (char* c = path; *c; ++c)
        if (*c == ' ') *c = '_';

    int error = 0;
    int fd = npipeOpen_(path, &error);
    // npipeOpen_ answers "busy" only while another client holds the pipe;
    // waiting for it is the caller's loop here, as the wait has no time-out.
    while (fd < 0 && error == NPIPE_BUSY) {
        usleep(50000);
        fd = npipeOpen_(path, &error);
    }
    if (fd < 0) return 9;

    char message[kPipeMax];
    int length = std::snprintf(message, sizeof(message), "%d %s", type, request);
    char answer[kPipeMax + 1];
    ssize_t got = -1;
    if (send(fd, message, length + 1, MSG_NOSIGNAL) == length + 1) {
        do {
            got = recv(fd, answer, kPipeMax, 0);
        } while (got < 0 && errno == EINTR);
    }
    close(fd);
    if (got <= 0) return 10;
    answer[got] = '\0';

    int kind = 0, status = 0;
    int result;
    if (std::sscanf(answer, "%d %d", &kind, &status) != 2 || kind != 4) result = 11;
    else result = status == 8 ? 0 : status;
    if (reply) {
        const size_t n = std::min<size_t>(std::strlen(answer), kPipeMax - 1);
        std::memcpy(reply, answer, n);
        reply[n] = '\0';
    }
    return result;
}
