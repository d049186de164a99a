#include "servers/tep/daemon/registry/ServiceManager.h"

#include "servers/tep/daemon/service/CommandResp.h"
#include "interfaces/client/ReceiverNames.h"
#include "servers/tep/daemon/brokers/ServiceBroker.h"
#include "servers/tep/daemon/support/TepCatalogue.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "base/TextUtil.h"
#include "base/VorLogger.h"

#include <ace/OS_NS_time.h>

#include <mutex>
#include <new>
#include <string>
#include <string_view>

// The broker registry of the service manager: keys, started flags, the
// limit on live service processes and the group results.

namespace {

VOR_LOGGER_REF(serviceManagerRegistryLogger, "tep.frontend.ServiceManager")

std::string keyOf(const ACE_CString& key) {
    return std::string(key.c_str(), key.length());
}

std::string_view keyViewOf(const ACE_CString& key) { return std::string_view(key.c_str(), key.length()); }

}  // namespace

namespace tep {

int32_t ServiceManager::handleOrkRequest(const ACE_CString& key, Command* command) {
    ServiceBroker* broker = getServiceBroker(key);
    if (broker) return broker->handleOrkRequest(command);
    LOG4CXX_DEBUG(serviceManagerRegistryLogger(), "ServiceManager::handleOrkRequest(): Service broker not found, can not service call");
    return -3;
}

void ServiceManager::setNumBrokers(uint32_t count) {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(registryLock_);
    clearGroupResults();
    brokerCount_ = count;
}

void ServiceManager::refuseGroupSection(uint32_t handedOver, const IVorErrorInfo& refusal) {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(registryLock_);
    brokerCount_ = handedOver;
    delete groupError_;
    groupError_ = new (std::nothrow) VorErrorInfo(refusal.getCode(), refusal.getLocation(), refusal.getDetail(),
                                                  refusal.getName(), refusal.getArguments());
    if (!groupError_ || !groupResults_ || groupResults_->size() < brokerCount_) return;
    // Every section handed over has answered already: nobody else would.
    if (IManagerLink* managerLink = link())
        managerLink->GroupAllocateServiceResult(groupError_, groupResults_, &defaultServiceActions_);
    clearGroupResults();
}

uint32_t ServiceManager::getNumBrokers() const {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(registryLock_);
    return brokerCount_;
}

ServiceBroker* ServiceManager::getServiceBroker(const ACE_CString& key) {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(registryLock_);
    if (key.length() == 0) return newBroker();
    auto found = registry_.find(keyViewOf(key));
    if (found == registry_.end() || found->second.broker == nullptr) {
        LOG4CXX_DEBUG(serviceManagerRegistryLogger(), "ServiceManager::getServiceBroker(): Could not find specified service broker");
        return nullptr;
    }
    BrokerEntry& entry = found->second;
    if (!entry.started) {
        LOG4CXX_DEBUG(serviceManagerRegistryLogger(), "ServiceManager::getServiceBroker(): Requested broker is not started: " << key.c_str());
    }
    // Only a known limit makes room by stopping others: a broker that no
    // result ever described would otherwise stop every running one.
    if (!entry.started && entry.limitKnown) {
        uint32_t minimum = entry.maxOtherInstances;
        const uint32_t running = numRunningBrokers(minimum);
        LOG4CXX_DEBUG(serviceManagerRegistryLogger(), "ServiceManager::getServiceBroker(): Brokers started: "
                                    << running << ", min MaxOtherInstances: " << minimum);
        for (uint32_t stop = minimum; stop < running; ++stop)
            stopLeastUsedBroker();
    }
    entry.started = true;
    entry.limitKnown = true;
    entry.lastUse = ACE_OS::time(nullptr);
    return entry.broker;
}

ACE_CString ServiceManager::newKey() {
    ++keyCounter_;
    ACE_CString key = corvCDRMarshal::newReceiverName();
    if (key.length() == 0) key = toString(keyCounter_);
    return key;
}

ServiceBroker* ServiceManager::newBroker() {
    const ACE_CString key = newKey();
    if (key.length() == 0) {
        LOG4CXX_DEBUG(serviceManagerRegistryLogger(), "ServiceManager::getServiceBroker(): Could not allocate memory for GUID");
        return nullptr;
    }
    LOG4CXX_INFO(serviceManagerRegistryLogger(), catalogueText(MSG_NEW_BROKER, {key}).c_str());
    ServiceBroker* broker =
        brokerMaker_ ? brokerMaker_(key, brokerCount_, *this) : new (std::nothrow) ServiceBroker(key, brokerCount_, *this);
    if (broker == nullptr || broker->open() < 0) {
        delete broker;
        LOG4CXX_DEBUG(serviceManagerRegistryLogger(), "ServiceManager::getServiceBroker(): Could not open service broker");
        return nullptr;
    }
    BrokerEntry entry;
    entry.broker = broker;
    registry_[keyOf(key)] = entry;
    return broker;
}

uint32_t ServiceManager::numRunningBrokers(uint32_t& minimum) {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(registryLock_);
    uint32_t running = 0;
    for (auto& item : registry_) {
        BrokerEntry& entry = item.second;
        if (entry.broker == nullptr) continue;
        entry.started = entry.broker->getServiceInstanceState();
        if (!entry.started) continue;
        entry.limitKnown = true;
        ++running;
        if (entry.maxOtherInstances < minimum) minimum = entry.maxOtherInstances;
    }
    return running;
}

void ServiceManager::stopLeastUsedBroker() {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(registryLock_);
    const time_t now = ACE_OS::time(nullptr);
    time_t best = 0;
    BrokerEntry* chosen = nullptr;
    const std::string* chosenKey = nullptr;
    for (auto& item : registry_) {
        BrokerEntry& entry = item.second;
        if (entry.broker == nullptr || !entry.started) continue;
        const time_t unused = now - entry.lastUse;
        LOG4CXX_DEBUG(serviceManagerRegistryLogger(), "ServiceManager::stopLeastUsedBroker(): Checking started instance time diff: "
                                    << static_cast<long long>(unused));
        // Ties go to the later key.
        if (unused >= best) {
            best = unused;
            chosen = &entry;
            chosenKey = &item.first;
        }
    }
    if (chosen == nullptr) {
        LOG4CXX_DEBUG(serviceManagerRegistryLogger(), "ServiceManager::stopLeastUsedBroker(): No running broker found");
        return;
    }
    LOG4CXX_DEBUG(serviceManagerRegistryLogger(), "ServiceManager::stopLeastUsedBroker(): Stopping service instance: " << *chosenKey);
    chosen->broker->stopServiceInstance();
    chosen->started = false;
}

int32_t ServiceManager::copyGroupResults(const CommandResp& result) {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(registryLock_);
    if (groupResults_ == nullptr) {
        groupResults_ = new (std::nothrow) GroupResultList();
        if (groupResults_ == nullptr) return -1;
    }
    GroupResult* record = makeGroupResult(result.serviceName, result.serviceId, result.instanceInfo, result.error);
    if (record == nullptr) {
        LOG4CXX_DEBUG(serviceManagerRegistryLogger(), "ServiceManager::copyGroupResults(): Couldn't allocate group allocate result");
        return -1;
    }
    try {
        groupResults_->push_back(record);
    } catch (const std::bad_alloc&) {
        delete record;
        LOG4CXX_DEBUG(serviceManagerRegistryLogger(), "ServiceManager::copyGroupResults(): Couldn't allocate group allocate result");
        return -1;
    }
    LOG4CXX_DEBUG(serviceManagerRegistryLogger(), "ServiceManager::copyGroupResults(): Updating broker state: "
                                << result.serviceId.c_str() << ", " << result.serviceName.c_str() << ", "
                                << result.instanceInfo.c_str());
    auto found = registry_.find(keyViewOf(result.serviceId));
    if (found == registry_.end() || found->second.broker == nullptr) return 0;
    BrokerEntry& entry = found->second;
    entry.started = result.instanceInfo.length() > 0;
    entry.limitKnown = true;
    entry.maxOtherInstances = result.maxOtherInstances;
    entry.lastUse = ACE_OS::time(nullptr);
    return groupResults_->size() == brokerCount_ ? 1 : 0;
}

int32_t ServiceManager::clearGroupResults() {
    std::lock_guard<tranzo::RecursiveFutexMutex> guard(registryLock_);
    deleteAllocResults(groupResults_);
    groupResults_ = nullptr;
    delete groupError_;
    groupError_ = nullptr;
    return 0;
}

}  // namespace tep
