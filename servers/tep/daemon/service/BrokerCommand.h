#ifndef SERVERS_TEP_DAEMON_BROKERS_BROKERCOMMAND_H
#define SERVERS_TEP_DAEMON_BROKERS_BROKERCOMMAND_H

#include "common/memory/RecyclingAllocator.h"
#include "messaging/wire/TaskRecords.h"

#include <ace/Message_Block.h>
#include <ace/SString.h>

#include <cstdint>

// One unit of work for a service broker. The producer owns it until
// ServiceManager::handleOrkRequest answers 0; from then on the broker's queue
// does. A consumer that takes over the common data, the task or the package
// list sets the field to null; whatever is still set is freed with the
// command. Every command gets the next number of one process-wide counter
// (the first is 1), whatever its kind and thread. Commands are made on the
// messaging thread and freed on the broker's, so their memory is recycled.
namespace tep {

class Command : public RecycledMemory {
public:
    enum Kind : uint32_t {
        AllocateService = 0,
        ReallocateService = 1,
        RestartService = 2,
        DeallocateService = 3,
        BindService = 4,
        UnbindService = 5,
        EnqueueTask = 6,
        DequeueTask = 7,
        KillTask = 8,
        SuspendTask = 9,
        NotifyService = 10,
        GroupAllocateService = 11,
        StopService = 12,
        UpdateSession = 13,
        RestartAndRebindService = 14,
    };

    explicit Command(uint32_t kind);
    Command(uint32_t kind, uint32_t session);
    virtual ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // The kind's name; "Unknown" for a number that is no kind.
    const char* getName() const;
    static const char* nameOf(uint32_t kind);

    uint32_t type;
    uint32_t sessionId = 0;
    ACE_CString* serviceProfile = nullptr;
    ACE_Message_Block* commonData = nullptr;
    TaskInput* task = nullptr;
    // KillTask, SuspendTask and DeallocateService: milliseconds.
    uint32_t timeout = 0;
    uint32_t index;
    ACE_CString* resourceType = nullptr;
    ACE_CString* applicationName = nullptr;
    ACE_CString* applicationVersion = nullptr;
    // (package name, version) pairs in the order received.
    TextPairVector* versionList = nullptr;
    ACE_CString* consumerId = nullptr;
    uint32_t updateSequence = 0;
    // The next command in its broker's queue (CommandQueue links through it).
    Command* queueNext = nullptr;
};

}  // namespace tep

#endif
