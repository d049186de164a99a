#include "solo/librud/RudClient.h"

#include "solo/librud/RudErrno.h"
#include "solo/librud/RudLog.h"
#include "solo/librud/RudMessages.h"
#include "base/VorLogger.h"

namespace {
VOR_LOGGER(clientLogger, "rud.api.stub.Client")
}

Client::Client(const std::string& name) : name_(name) {}

bool Client::getConsumer(const std::string& allocId, Ref<Consumer>& consumer) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = allocations_.find(allocId);
    if (found == allocations_.end()) {
        rud::logMessage(clientLogger(), log4cxx::Level::getError(), "Client::getConsumer", rud::MSG_ALLOCATION_UNKNOWN,
                        allocId.c_str());
        return false;
    }
    consumer = found->second;
    return true;
}

int32_t Client::allocateSlots(const rud_handle* handle, int32_t numSlots, const std::string& consumerName,
                              std::string& allocId) {
    LOG4CXX_DEBUG(clientLogger(), "Client::allocateSlots Entered. consumerName='" << consumerName << "', numRequested='"
                                                                           << numSlots << "'");
    Ref<Consumer> consumer = new Consumer(consumerName);
    int32_t result = consumer->allocateSlots(handle, numSlots, allocId);
    if (result == rud::RUDE_OK) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        allocations_[allocId] = consumer;
    }
    return result;
}

int32_t Client::reallocateSlots(const rud_handle* handle, const std::string& allocId, int32_t newTotal) {
    Ref<Consumer> consumer;
    if (!getConsumer(allocId, consumer)) return rud::RUDE_NO_ALLOCATIONID;
    return consumer->reallocateSlots(handle, allocId, newTotal);
}

int32_t Client::releaseSlots(const std::string& allocId, int32_t numEntries, const rud_host_slots* entries,
                             int32_t mode, const rud_handle* handle) {
    LOG4CXX_DEBUG(clientLogger(), "Client::releaseSlots Entered. allocId='" << allocId << "',  numHosts='" << numEntries
                                                                     << "'");
    Ref<Consumer> consumer;
    if (!getConsumer(allocId, consumer)) {
        LOG4CXX_DEBUG(clientLogger(), "Client::releaseSlots Finished: RUDE_NO_ALLOCATIONID found.");
        return rud::RUDE_NO_ALLOCATIONID;
    }
    return consumer->releaseSlots(numEntries, entries, mode, handle, allocId);
}

int32_t Client::freeAllocation(const std::string& allocId) {
    Ref<Consumer> consumer;
    if (!getConsumer(allocId, consumer)) return rud::RUDE_NO_ALLOCATIONID;
    int32_t result = consumer->freeAllocation(allocId);
    if (result == rud::RUDE_OK) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        allocations_.erase(allocId);
    }
    return result;
}

int32_t Client::startContainer(const std::string& allocId, const std::string& hostName, const std::string& command,
                               std::string& containerId) {
    LOG4CXX_DEBUG(clientLogger(), "Client::startContainer Entered. hostName='" << hostName << "', command='" << command
                                                                        << "', allocId='" << allocId << "'");
    Ref<Consumer> consumer;
    if (!getConsumer(allocId, consumer)) return rud::RUDE_NO_ALLOCATIONID;
    int32_t result = consumer->startContainer(allocId, hostName, command, containerId);
    if (result == rud::RUDE_OK) {
        std::lock_guard<std::recursive_mutex> guard(lock_);
        containers_[containerId] = consumer;
    }
    return result;
}

std::map<std::string, Ref<Consumer>>::iterator Client::findContainer(const std::string& containerId,
                                                                     const char* method) {
    auto found = containers_.find(containerId);
    if (found == containers_.end())
        rud::logMessage(clientLogger(), log4cxx::Level::getError(), method, rud::MSG_CLIENT_CONTAINER_UNKNOWN,
                        containerId.c_str());
    return found;
}

int32_t Client::stopContainer(const std::string& containerId) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    auto found = findContainer(containerId, "Client::stopContainer");
    if (found == containers_.end()) return rud::RUDE_NO_ALLOCATIONID;
    int32_t result = found->second->stopContainer(containerId);
    if (result == rud::RUDE_OK) containers_.erase(found);
    return result;
}

int32_t Client::containerState(const std::string& containerId, bool& ended, int32_t& exitStatus) {
    Ref<Consumer> consumer;
    {
        // Not held while the agent is asked.
        std::lock_guard<std::recursive_mutex> guard(lock_);
        auto found = findContainer(containerId, "Client::containerState");
        if (found == containers_.end()) return rud::RUDE_NO_ALLOCATIONID;
        consumer = found->second;
    }
    return consumer->containerState(containerId, ended, exitStatus);
}

bool Client::cleanup() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    for (auto& entry : allocations_) entry.second->freeAllAllocations();
    allocations_.clear();
    return true;
}
