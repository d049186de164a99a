#ifndef PLATFORM_CONSOLE_DIRECTORRECORDS_H
#define PLATFORM_CONSOLE_DIRECTORRECORDS_H

#include <cstdint>
#include <string>
#include <vector>

namespace console {

// What the pages show of the director's answers, copied out of the SOAP
// records so that the pages need no SOAP context.
struct ApplicationRow {
    std::string name;
    std::string state;
    std::string sessionManager;  // "host:pid", empty when none runs
    uint32_t openSessions = 0;
    uint32_t closedSessions = 0;
    uint32_t runningTasks = 0;
    uint32_t pendingTasks = 0;
    uint32_t doneTasks = 0;
    uint32_t failedTasks = 0;
    std::string servicePids;  // the service instances' "host:pid" pairs
};

struct SessionRow {
    uint32_t id = 0;
    std::string name;
    std::string state;
    std::string user;
    int32_t priority = 0;
    uint32_t doneTasks = 0;
    uint32_t runningTasks = 0;
    uint32_t pendingTasks = 0;
    uint32_t failedTasks = 0;
};

struct TaskRow {
    uint32_t id = 0;
    std::string state;
    std::string host;
    int32_t submitTime = 0;  // seconds since the epoch, 0 when not yet
    int32_t startTime = 0;
    int32_t endTime = 0;
    std::string lastError;
};

struct HostRow {
    std::string name;
    std::string state;
    std::string type;
    std::string reason;      // why it is unavailable, when known
    int32_t slotsInUse = 0;  // service instances the director reports on it
};

}  // namespace console

#endif
