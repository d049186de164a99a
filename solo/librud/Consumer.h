#ifndef SOLO_LIBRUD_CONSUMER_H
#define SOLO_LIBRUD_CONSUMER_H

#include "solo/librud/AllocReplyMessage.h"
#include "solo/librud/HostMgr.h"
#include "base/Referable.h"
#include "solo/librud/rud.h"

#include <map>
#include <mutex>
#include <string>

// One allocation request of a registered client: takes slots from the host
// table, queues the reply for the client's callback, grows, releases and
// frees its allocations, and starts and kills containers through the agents.
// Results are error numbers of the API: 0, 23 unknown allocation or
// container, 28 an agent command or a reply queueing failed, -1 a host not
// in the table.
class Consumer : public virtual Referable {
public:
    explicit Consumer(const std::string& name);
    ~Consumer() override;

    // A new allocation id ("1", "2", ... for the process); a grant is
    // delivered as a reply, none is delivered when nothing was free.
    int32_t allocateSlots(const rud_handle* handle, int32_t numSlots, std::string& allocId);
    // Grows the allocation to the new total; a smaller total changes nothing.
    int32_t reallocateSlots(const rud_handle* handle, const std::string& allocId, int32_t newTotal);
    // Takes each entry's slots off the allocation, never more than it holds
    // on that host; mode 1 gives them back, mode 0 also asks for one
    // replacement per entry, mode 2 leaves them taken at the hosts.
    int32_t releaseSlots(int32_t numEntries, const rud_host_slots* entries, int32_t mode, const rud_handle* handle,
                         const std::string& allocId);
    // Stops the allocation's containers, gives its slots back and forgets it.
    int32_t freeAllocation(const std::string& allocId);
    bool freeAllAllocations();

    // The new container id is set whatever the outcome.
    int32_t startContainer(const std::string& allocId, const std::string& hostName, const std::string& command,
                           std::string& containerId);
    // The container is forgotten whatever the agent answered.
    int32_t stopContainer(const std::string& containerId);
    // Forgets the allocation's containers on the host and has their agent
    // kill them on threads of their own, the caller not waiting.
    void stopContainersOnHost(const std::string& hostName, const std::string& allocId);
    // Asks the container's agent ("status:<id>:") whether its process has
    // ended, and with which exit status; a short wait, so that a host out
    // of reach does not hold the caller.
    int32_t containerState(const std::string& containerId, bool& ended, int32_t& exitStatus);
    // Sends "verb:id:command" to the host's agent.
    int32_t createAndExecuteCmd(const std::string& verb, const std::string& hostName, const std::string& id,
                                const std::string& command);

private:
    struct ContainerInfo {
        std::string hostName;
        std::string allocId;
    };

    AllocReplyMessage* createReplyMessage(const std::string& allocId, const rud_handle* handle);
    // Under lock_: asks the host table for n slots on the allocation; message
    // is the reply to queue, null when nothing was granted. 0, or 28 when no
    // reply could be made.
    int32_t grant(const rud_handle* handle, const std::string& allocId, int32_t n, HostMgr::SlotsByHost& held,
                  AllocReplyMessage*& message);
    // Without lock_: the delivery thread, waiting for a full queue to drain,
    // may be in a callback that wants it. Queues a granted reply: 0, or 28.
    static int32_t queueGranted(int32_t result, AllocReplyMessage* message);
    typedef std::map<std::string, HostMgr::SlotsByHost> Allocations;
    // Under lock_: the allocation, or end() after logging that the method
    // was given an unknown one.
    Allocations::iterator findAllocation(const char* method, const std::string& allocId);

    std::string name_;
    Allocations allocations_;
    std::map<std::string, ContainerInfo> containers_;
    std::recursive_mutex lock_;
};

#endif
