#ifndef PLATFORM_CONSOLE_DIRECTORRECORDS_H
#define PLATFORM_CONSOLE_DIRECTORRECORDS_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace console {

// The state of the director's handle of a session manager while it waits
// for a session-manager slot.
extern const char* const WAITING_FOR_SLOT_STATE;  // "Resource Requested"

// What the pages show of the director's answers, copied out of the SOAP
// records so that the pages need no SOAP context.
struct ApplicationRow {
    std::string name;
    std::string state;
    std::string sessionManager;  // "host:pid", empty when none runs
    std::string sessionManagerHost;
    std::string orkState;  // the director's handle of its session manager, empty when none
    uint32_t openSessions = 0;
    uint32_t closedSessions = 0;
    uint32_t runningTasks = 0;
    uint32_t pendingTasks = 0;
    uint32_t doneTasks = 0;
    uint32_t failedTasks = 0;
    uint32_t instances = 0;  // the service instances its open sessions hold, from its session manager

    bool waitsForSlot() const { return orkState == WAITING_FOR_SLOT_STATE; }
};

// The service instances a session holds on one host.
struct InstanceCounts {
    int32_t busy = 0;  // working for it
    int32_t idle = 0;  // bound to it with nothing to do

    bool operator==(const InstanceCounts& other) const { return busy == other.busy && idle == other.idle; }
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
    uint32_t instances = 0;
    // Its instances by host, from a session manager that tells them
    // (`hostsKnown`); an older one tells only how many.
    bool hostsKnown = false;
    std::map<std::string, InstanceCounts> instancesByHost;

    bool isOpen() const { return state == "Open"; }
};

struct TaskRow {
    uint32_t id = 0;
    std::string state;
    std::string host;  // where it runs or ran last
    int32_t submitTime = 0;  // seconds since the epoch, 0 when not yet
    int32_t startTime = 0;
    int32_t endTime = 0;
    std::string lastError;
};

struct HostRow {
    std::string name;
    std::string state;
    std::string type;
    std::string reason;  // why it is unavailable, when known
    // The slots its AGENT line gives and those in use: a running session
    // manager, a service instance a session holds, busy or idle.
    int32_t sessionManagerSlots = 0;
    int32_t sessionManagersRunning = 0;
    int32_t instanceSlots = 0;
    InstanceCounts instances;

    int32_t instancesInUse() const { return instances.busy + instances.idle; }
};

}  // namespace console

#endif
