#ifndef SOLO_AGENT_PROCESSINFOCONTAINER_H
#define SOLO_AGENT_PROCESSINFOCONTAINER_H

#include <ace/Recursive_Thread_Mutex.h>
#include <ace/SString.h>

#include <cstdint>
#include <map>

// One process the agent started, as the registry records it.
class Container {
public:
    explicit Container(int32_t pid) : pid_(pid) {}
    virtual ~Container() = default;
    int32_t getPid() const { return pid_; }
    // Once its process has been reaped: the status it ended with.
    void recordExit(int32_t status) {
        ended_ = true;
        exitStatus_ = status;
    }
    bool hasEnded() const { return ended_; }
    int32_t exitStatus() const { return exitStatus_; }

private:
    int32_t pid_;
    bool ended_ = false;
    int32_t exitStatus_ = 0;
};

// The spawned-process registry: container id (compared exactly) -> the
// process started under it. Containers from "start", the daemons under
// "LUM", "BAX" and "WEBGUI". Each operation takes the registry's own lock;
// a walk over getAll is not guarded as a whole. At process exit every
// process still recorded is terminated.
class ProcessInfoContainer {
public:
    typedef std::map<ACE_CString, Container*> Map;

    static ProcessInfoContainer* instance();

    // The first record of an id stays; a second add of the id is not stored.
    void addProcessInfo(const ACE_CString& containerId, int32_t pid);
    void removeProcessInfo(const ACE_CString& containerId);
    // -1 when the id is not recorded.
    int32_t getPid(const ACE_CString& containerId);
    Container* getProcessContainer(const ACE_CString& containerId);
    bool contains(const ACE_CString& containerId);
    // The id a process is recorded under; empty when it is not recorded.
    ACE_CString findContainerId(int32_t pid);
    // Marks the container of a reaped process as ended with the status (the
    // record stays until "kill" forgets it); the container's id, empty when
    // the process is not recorded.
    ACE_CString recordExit(int32_t pid, int32_t status);
    // A container's state as "status:<id>:" answers it: "Y" while its process
    // runs, "E<exit status>" once it ended, "N" for an id not recorded.
    ACE_CString stateReply(const ACE_CString& containerId);
    Map& getAll() { return map_; }

    virtual ~ProcessInfoContainer();

private:
    ProcessInfoContainer() = default;

    ACE_Recursive_Thread_Mutex lock_;
    Map map_;
};

#endif
