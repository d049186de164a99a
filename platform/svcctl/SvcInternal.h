#ifndef PLATFORM_SVCCTL_SVCINTERNAL_H
#define PLATFORM_SVCCTL_SVCINTERNAL_H

/* Pieces the manager calls, the supervisor and the service side share. */

#include "platform/svcctl/svcctl.h"

#include <string>

struct SvcHandle {
    bool manager;
    std::string name;
    uint32_t access;
};

namespace svc {

/* "$KELO_SYSCONF/run" (default "/etc/kelo/run"). */
std::string runFolder();
std::string socketPath(const std::string& name);
/* The records' key below HKEY_LOCAL_MACHINE. */
extern const char* const kServicesKey;
std::string serviceKey(const std::string& name);

/* Whether this caller may write into folder. root passes every permission
 * check, so a folder without any write bit counts as read-only for it too. */
bool mayWrite(const std::string& folder);

/* Record reading and writing (false with the last error set on failure). */
bool recordExists(const std::string& name);
bool readRecord(const std::string& name, SERVICE_CONFIG* config);
bool writeStartType(const std::string& name, uint32_t startType);

/* One request line to the service's supervisor and its answer line;
 * false when no supervisor answers (the service is not running). */
bool askSupervisor(const std::string& name, const std::string& request, std::string* answer);

/* Line I/O over a stream socket. */
bool writeLine(int fd, const std::string& line);
/* 1: a line was read; 0: none within timeoutMs; -1: the peer closed. */
int readLine(int fd, std::string* line, int timeoutMs);

uint32_t stateFromName(const std::string& text);
const char* stateName(uint32_t state);

}  // namespace svc

#endif
