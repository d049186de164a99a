// Virtual hosts ("<host>:<port>"): their ports, the host entry of an address
// and port, and the start of a host's extra virtual-cluster daemons.
#include "ank/base/hosts/hostcache.h"

#include "ank/base/conf/confscan.h"
#include "ank/base/hosts/hostcache_internal.h"
#include "ank/base/hosts/hostent_file.h"
#include "ank/base/hosts/hostent_util.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string withPort(const std::string& host, int port) { return host + ":" + std::to_string(port); }

// The log of a virtual daemon: the configured folder and mask for a log
// choice below 2, else standard error.
void openDaemonLog(const char* daemonName, int logChoice) {
    const bool ankDaemon = isAnkDaemon_() != 0;
    if (logChoice < 2)
        openLog_(daemonName, qrtParams[ankDaemon ? ANK_LOGDIR_ : QRT_LOGDIR_].paramValue, 0,
                 qrtParams[ankDaemon ? ANK_LOG_MASK_ : QRT_LOG_MASK_].paramValue);
    else
        openLog_(daemonName, nullptr, 1, "LOG_DEBUG");
}

void logVirtual(const char* daemonName) {
    logMessage_(LOG_DEBUG, "%s: VIRTUAL <%s> on virtualHost=<%s> running in virtualCluster",
                "startVirtualClusterDaemons()", daemonName, ownHostState().virtualName.c_str());
}

// The base port of the agreed pair of load-information port settings.
int basePort() {
    const bool ank = isAnkMode_() != 0;
    char** qrt = &qrtParams[QRT_MOX_PORT_].paramValue;
    char** ankValue = &qrtParams[ANK_MOX_PORT_].paramValue;
    if (ank)
        syncParamPair_(qrt, ankValue);
    else
        syncParamPair_(ankValue, qrt);
    const char* agreed = ank ? *ankValue : *qrt;
    return agreed ? std::atoi(agreed) : 0;
}

void startOne(const char* me, const std::string& executable, char** argv, int argc, const std::string& name) {
    std::vector<char*> args;
    try {
        for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
        args.push_back(const_cast<char*>("-m"));
        args.push_back(const_cast<char*>(name.c_str()));
        args.push_back(nullptr);
    } catch (const std::bad_alloc&) {
        logMessage_(LOG_ERR, "%s: VIRTUAL malloc failed for <%d> bytes", me, (argc + 3) * 4);
        return;
    }
    // The original duplicated the process and ran the program in the child;
    // posix_spawn does both and passes the same argument vector. A program
    // that cannot run is reported here (its exit of -1 would be status 255).
    pid_t pid = 0;
    int rc = posix_spawn(&pid, executable.c_str(), nullptr, nullptr, args.data(), environ);
    if (rc != 0) {
        errno = rc;
        logMessage_(LOG_ERR, "%s: Failed to exec child, %m", me);
    }
}

}  // namespace

extern "C" int Getportbyhost_(const char* virtualHost, int serviceId) {
    const char* colon = virtualHost ? std::strchr(virtualHost, ':') : nullptr;
    if (!colon) return -1;
    int base = std::atoi(colon + 1);
    if (serviceId >= 0 && serviceId <= 3) return base + serviceId;
    logMessage_(LOG_ERR, "%s: Invalid service ID %d", "Getportbyhost_()", serviceId);
    return base;
}

extern "C" struct hostent* getHostByAddrPort_(const struct sockaddr_in* address, const struct servent* record,
                                               int port) {
    static struct hostent named;
    if (!address) {
        qserrno = 3;
        return nullptr;
    }
    struct hostent* slot = Gethostbyaddr_(&address->sin_addr, 4, AF_INET);
    if (!slot) return nullptr;
    std::string bare = slot->h_name;
    bare = bare.substr(0, bare.find(':'));
    const int givenPort = ntohs(static_cast<uint16_t>(port));
    const int otherPort = ntohs(static_cast<uint16_t>(record ? record->s_port : address->sin_port));
    const std::string name = otherPort != givenPort ? withPort(bare, otherPort) : bare;
    // The composed name goes into a copy: the cache slot keeps its canonical
    // name, so later lookups of the address and of the name still find it.
    hostentFree_(&named);
    if (hostentCopy_(&named, slot, name.c_str(), nullptr) < 0) {
        qserrno = 23;
        return nullptr;
    }
    return &named;
}

extern "C" void startVirtualClusterDaemons(const char* daemonName, char** argv, int argc, int logChoice) {
    const char* me = "startVirtualClusterDaemons()";
    OwnHostState& own = ownHostState();
    if (!daemonName) return;
    if (initenv_(nullptr, nullptr) < 0) return;
    if (own.virtualCluster) {
        openDaemonLog(daemonName, logChoice);
        logVirtual(daemonName);
        return;
    }
    const std::string mapPath = hostConfDir_() + "/hostmap";
    FILE* map = std::fopen(mapPath.c_str(), "re");
    if (!map) {
        logMessage_(LOG_DEBUG, "%s VIRTUAL daemon running in virtualCluster but hostmap file not found %m", me);
        return;
    }
    const int base = basePort();
    const char* serverDir = qrtParams[isAnkDaemon_() ? ANK_SERVERDIR_ : QRT_SERVERDIR_].paramValue;
    const std::string executable = std::string(serverDir ? serverDir : "") + "/" + daemonName;
    const char* myName = qs_getmyhostname2();
    std::string count;
    bool found = false;
    for (char* line = readConfLine_(map, 1); line && myName && !found; line = readConfLine_(map, 1)) {
        char* cursor = line;
        char* first = nextWord_(&cursor);
        if (!first || std::strcmp(first, myName) != 0) continue;
        found = true;
        char* second = nextWord_(&cursor);
        if (second) count = second;
    }
    std::fclose(map);
    if (!found) return;
    if (count.empty()) {
        logMessage_(LOG_DEBUG, "%s: VIRTUAL Found myself in hostmap file but no daemons to start up", me);
        return;
    }
    const std::string host = myName;
    own.virtualCluster = true;
    own.virtualName = withPort(host, base);
    openDaemonLog(daemonName, logChoice);
    logVirtual(daemonName);
    const int daemons = std::atoi(count.c_str());
    for (int i = 1; i <= daemons; ++i) {
        if (i > 1) usleep(1000 * 1000);
        startOne(me, executable, argv, argc, withPort(host, base + 10 * i));
    }
}
