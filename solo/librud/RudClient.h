#ifndef SOLO_LIBRUD_RUDCLIENT_H
#define SOLO_LIBRUD_RUDCLIENT_H

#include "solo/librud/Consumer.h"
#include "base/Referable.h"
#include "solo/librud/rud.h"

#include <map>
#include <mutex>
#include <string>

// One registered client name: finds the consumer behind each allocation id
// and container id and passes requests on to it. Results are the consumer's
// error numbers, or 23 for an allocation or container id it does not know.
class Client : public virtual Referable {
public:
    explicit Client(const std::string& name);

    bool getConsumer(const std::string& allocId, Ref<Consumer>& consumer);
    // A new consumer for every request, kept under the new allocation id.
    int32_t allocateSlots(const rud_handle* handle, int32_t numSlots, const std::string& consumerName,
                          std::string& allocId);
    int32_t reallocateSlots(const rud_handle* handle, const std::string& allocId, int32_t newTotal);
    int32_t releaseSlots(const std::string& allocId, int32_t numEntries, const rud_host_slots* entries, int32_t mode,
                         const rud_handle* handle);
    // A freed allocation is forgotten: later calls with its id answer 23.
    int32_t freeAllocation(const std::string& allocId);
    int32_t startContainer(const std::string& allocId, const std::string& hostName, const std::string& command,
                           std::string& containerId);
    int32_t stopContainer(const std::string& containerId);
    // Whether the container's process has ended, from its agent.
    int32_t containerState(const std::string& containerId, bool& ended, int32_t& exitStatus);
    // Frees every allocation; called when the client is unregistered.
    bool cleanup();

private:
    // Under lock_: the container's entry, or end() with an ERROR line naming the method.
    std::map<std::string, Ref<Consumer>>::iterator findContainer(const std::string& containerId, const char* method);

    std::string name_;
    std::map<std::string, Ref<Consumer>> allocations_;
    std::map<std::string, Ref<Consumer>> containers_;
    std::recursive_mutex lock_;
};

#endif
