#include "solo/librud/Consumer.h"

#include <cstdlib>

#include "solo/librud/ClientMgr.h"
#include "solo/librud/HostRetry.h"
#include "solo/librud/RemoteBroker.h"
#include "solo/librud/RudErrno.h"
#include "solo/librud/RudLog.h"
#include "solo/librud/RudMessages.h"
#include "base/TextUtil.h"
#include "base/VorLogger.h"
#include "base/WorkThreads.h"

#include <ace/UUID.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {
VOR_LOGGER(consumerLogger, "rud.api.stub.Consumer")

std::atomic<uint32_t> allocationCounter(0);

// Hands a granting reply to the delivery thread; frees it when it cannot be queued.
int32_t queueReply(AllocReplyMessage* message) {
    LOG4CXX_DEBUG(consumerLogger(), "Queue allocation request ...");
    if (!ClientMgr::instance()->queueResponseInfo(message)) {
        freeReplyMessage(message);
        return rud::RUDE_AGENT_FAILED;
    }
    return rud::RUDE_OK;
}

// The kills of containers on hosts given back, side by side: each may wait
// out the connect limit on a host that does not answer.
WorkThreads& containerStops() {
    static WorkThreads* stops = new WorkThreads(32);
    return *stops;
}
}  // namespace

Consumer::Consumer(const std::string& name) : name_(name) { ACE_Utils::UUID_GENERATOR::instance()->init(); }

Consumer::~Consumer() = default;

AllocReplyMessage* Consumer::createReplyMessage(const std::string& allocId, const rud_handle* handle) {
    return newReplyMessage(allocId, name_, handle);
}

int32_t Consumer::grant(const rud_handle* handle, const std::string& allocId, int32_t n, HostMgr::SlotsByHost& held,
                        AllocReplyMessage*& message) {
    message = createReplyMessage(allocId, handle);
    if (!message) return rud::RUDE_AGENT_FAILED;
    if (!HostMgr::instance()->allocateSlots(n, message->reply, held)) {
        freeReplyMessage(message);
        message = nullptr;
    }
    return rud::RUDE_OK;
}

int32_t Consumer::queueGranted(int32_t result, AllocReplyMessage* message) {
    if (result != rud::RUDE_OK || !message) return result;
    return queueReply(message);
}

int32_t Consumer::allocateSlots(const rud_handle* handle, int32_t numSlots, std::string& allocId) {
    allocId = std::string(toString(++allocationCounter).c_str());
    AllocReplyMessage* message = createReplyMessage(allocId, handle);
    if (!message) return rud::RUDE_AGENT_FAILED;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        HostMgr::SlotsByHost& held = allocations_[allocId];
        if (!HostMgr::instance()->allocateSlots(numSlots, message->reply, held)) {
            freeReplyMessage(message);
            return rud::RUDE_OK;
        }
    }
    return queueReply(message);
}

Consumer::Allocations::iterator Consumer::findAllocation(const char* method, const std::string& allocId) {
    auto found = allocations_.find(allocId);
    if (found == allocations_.end())
        rud::logMessage(consumerLogger(), log4cxx::Level::getError(), method, rud::MSG_ALLOCATION_UNKNOWN, allocId.c_str());
    return found;
}

int32_t Consumer::reallocateSlots(const rud_handle* handle, const std::string& allocId, int32_t newTotal) {
    AllocReplyMessage* message = nullptr;
    int32_t result = rud::RUDE_OK;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        auto found = findAllocation("Consumer::reallocateSlots", allocId);
        if (found == allocations_.end()) return rud::RUDE_NO_ALLOCATIONID;
        int32_t held = 0;
        for (const auto& entry : found->second) held += entry.second;
        if (newTotal <= held) return rud::RUDE_OK;
        result = grant(handle, allocId, newTotal - held, found->second, message);
    }
    return queueGranted(result, message);
}

int32_t Consumer::releaseSlots(int32_t numEntries, const rud_host_slots* entries, int32_t mode,
                               const rud_handle* handle, const std::string& allocId) {
    AllocReplyMessage* message = nullptr;
    int32_t result = rud::RUDE_OK;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        // An allocation that is gone holds nothing: giving its slots back again
        // would hand them out twice.
        auto found = findAllocation("Consumer::releaseSlots", allocId);
        if (found == allocations_.end()) return rud::RUDE_NO_ALLOCATIONID;
        HostMgr::SlotsByHost& held = found->second;
        for (int32_t i = 0; entries && i < numEntries; ++i) {
            if (!entries[i].host) continue;
            const std::string hostName = entries[i].host;
            auto slots = held.find(hostName);
            int32_t holding = slots == held.end() ? 0 : slots->second;
            int32_t released = std::min(std::max(entries[i].slots, 0), holding);
            if (released != entries[i].slots)
                LOG4CXX_DEBUG(consumerLogger(), "Consumer::releaseSlots allocId='" << allocId << "' holds " << holding
                                                                         << " slots on host='" << hostName
                                                                         << "', releasing " << released << ".");
            if (slots != held.end()) slots->second -= released;
            if (mode == 2) continue;
            HostMgr::instance()->reclaimSlots(hostName, released);
            Ref<Host> host;
            if (HostMgr::instance()->getHost(hostName, host) && host->isIdle())
                stopContainersOnHost(hostName, allocId);
        }
        if (mode != 0) return rud::RUDE_OK;
        result = grant(handle, allocId, numEntries, held, message);
    }
    return queueGranted(result, message);
}

int32_t Consumer::freeAllocation(const std::string& allocId) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<std::string> stopping;
    for (const auto& entry : containers_)
        if (entry.second.allocId == allocId) stopping.push_back(entry.first);
    for (const std::string& containerId : stopping) stopContainer(containerId);
    auto found = findAllocation("Consumer::freeAllocation", allocId);
    if (found == allocations_.end()) return rud::RUDE_NO_ALLOCATIONID;
    for (const auto& entry : found->second) {
        Ref<Host> host;
        // Hosts no longer in the table are passed over.
        if (HostMgr::instance()->getHost(entry.first, host)) HostMgr::instance()->reclaimSlots(entry.first, entry.second);
    }
    allocations_.erase(found);
    return rud::RUDE_OK;
}

bool Consumer::freeAllAllocations() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    while (!allocations_.empty()) freeAllocation(allocations_.begin()->first);
    return true;
}

int32_t Consumer::startContainer(const std::string& allocId, const std::string& hostName, const std::string& command,
                                 std::string& containerId) {
    // The standard variant: with it ACE appends no process and thread ids,
    // so the id is the plain 36-character text.
    ACE_Utils::UUID uuid;
    ACE_Utils::UUID_GENERATOR::instance()->generate_UUID(uuid, 0x0001, 0x80);
    containerId = uuid.to_string()->c_str();
    LOG4CXX_DEBUG(consumerLogger(), "Consumer::startContainer Start container " << command << " with Id <" << containerId
                                                                      << ">");
    int32_t result = createAndExecuteCmd("start", hostName, containerId, command);
    if (result == rud::RUDE_OK) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        containers_[containerId] = ContainerInfo{hostName, allocId};
    }
    return result;
}

int32_t Consumer::stopContainer(const std::string& containerId) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = containers_.find(containerId);
    if (found == containers_.end()) {
        rud::logMessage(consumerLogger(), log4cxx::Level::getError(), "Consumer::stopContainer", rud::MSG_CONTAINER_UNKNOWN,
                        containerId.c_str());
        return rud::RUDE_NO_ALLOCATIONID;
    }
    int32_t result = createAndExecuteCmd("kill", found->second.hostName, containerId, "");
    containers_.erase(found);
    return result;
}

void Consumer::stopContainersOnHost(const std::string& hostName, const std::string& allocId) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (auto entry = containers_.begin(); entry != containers_.end();) {
        auto current = entry++;
        if (current->second.hostName != hostName || current->second.allocId != allocId) continue;
        // Each kill waits for the host's agent, the whole connect limit when
        // the host does not answer: with the lock held, on the caller's
        // thread (the housekeeping's, which gives back the slots of every
        // host at once), each cut host held the kills and the grants behind it.
        Ref<Consumer> self(this);
        containerStops().queue([self, hostName, id = current->first] {
            self->createAndExecuteCmd("kill", hostName, id, "");
        });
        containers_.erase(current);
    }
}

int32_t Consumer::containerState(const std::string& containerId, bool& ended, int32_t& exitStatus) {
    const char* method = "Consumer::containerState";
    static const ACE_Time_Value checkLimit(3);
    std::string hostName;
    {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        auto found = containers_.find(containerId);
        if (found == containers_.end()) {
            rud::logMessage(consumerLogger(), log4cxx::Level::getError(), method, rud::MSG_CONTAINER_UNKNOWN,
                            containerId.c_str());
            return rud::RUDE_NO_ALLOCATIONID;
        }
        hostName = found->second.hostName;
    }
    Ref<Host> host;
    if (!HostMgr::instance()->getHost(hostName, host)) return rud::RUDE_AGENT_FAILED;
    RemoteBroker broker(host->getHostName(), host->getPort(), checkLimit, checkLimit);
    std::string reply;
    if (broker.connectToServer() != 0 || broker.askServer("status:" + containerId + ":", reply) != 0)
        return rud::RUDE_AGENT_FAILED;
    ended = reply[0] == 'E';
    exitStatus = ended ? std::atoi(reply.c_str() + 1) : 0;
    LOG4CXX_DEBUG(consumerLogger(), method << " Container <" << containerId << "> on host '" << hostName << "': " << reply);
    return reply[0] == 'Y' || ended ? rud::RUDE_OK : rud::RUDE_NO_ALLOCATIONID;
}

int32_t Consumer::createAndExecuteCmd(const std::string& verb, const std::string& hostName, const std::string& id,
                                      const std::string& command) {
    const char* method = "Consumer::createAndExecuteCmd";
    const std::string text = verb + ":" + id + ":" + command;
    Ref<Host> host;
    if (!HostMgr::instance()->getHost(hostName, host)) return -1;
    const ACE_CString port = toString(host->getPort());
    if (!host->isEnabled()) {
        rud::logMessage(consumerLogger(), log4cxx::Level::getError(), method, rud::MSG_AGENT_UNAVAILABLE,
                        host->getHostName().c_str(), port);
        return rud::RUDE_AGENT_FAILED;
    }
    RemoteBroker broker(host->getHostName(), host->getPort(), RemoteBroker::replyTimeLimit, rud::agentConnectLimit());
    if (broker.connectToServer() != 0) {
        rud::logMessage(consumerLogger(), log4cxx::Level::getError(), method, rud::MSG_AGENT_UNAVAILABLE,
                        host->getHostName().c_str(), port);
        HostRetry::instance()->markUnavailable(host, "its agent at " + host->getHostName() + ":" + port.c_str() +
                                                         " cannot be reached (" + broker.connectFailure() + ")");
        return rud::RUDE_AGENT_FAILED;
    }
    if (broker.sendToServer(text, verb) != 0) {
        rud::logMessage(consumerLogger(), log4cxx::Level::getError(), method, rud::MSG_AGENT_COMMAND_FAILED,
                        host->getHostName().c_str(), port, text.c_str());
        return rud::RUDE_AGENT_FAILED;
    }
    LOG4CXX_DEBUG(consumerLogger(), method << " Exiting: Container started.");
    return rud::RUDE_OK;
}
