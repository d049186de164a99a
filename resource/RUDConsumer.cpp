#include "resource/RUDConsumer.h"

#include "resource/ResLog.h"
#include "base/VorLog.h"

#include <mutex>

namespace {
log4cxx::LoggerPtr rudConsumerLogger() {
    static log4cxx::LoggerPtr instance = resmngr::logger("RUDConsumer");
    return instance;
}

int32_t totalSlots(const RUDConsumer::HostMap& hosts) {
    int32_t total = 0;
    for (const auto& host : hosts) total += host.second;
    return total;
}
}  // namespace

RUDConsumer::~RUDConsumer() = default;

ACE_CString RUDConsumer::getAllocationId() {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_allocationId;
}

void RUDConsumer::setAllocationId(const ACE_CString& allocationId) {
    LOG4CXX_DEBUG(rudConsumerLogger(), "RUDConsumer::setAllocationId allocId='" << allocationId << "'.");
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_allocationId = allocationId;
}

void RUDConsumer::setReallocReq(int32_t count) {
    const char* scope = "RUDConsumer::setReallocReq(): ";
    std::unique_lock<std::shared_mutex> guard(m_lock);
    LOG4CXX_DEBUG(rudConsumerLogger(), "enter " << scope << " set reallocReq='" << count << "' m_reallocReq='" << m_reallocReq.load()
                                      << "' m_hasReallocReq='" << (m_hasReallocReq ? 1 : 0) << "'.");
    if (count == m_reallocReq) return;
    m_hasReallocReq = true;
    m_reallocReq = count;
    LOG4CXX_DEBUG(rudConsumerLogger(), "exit " << scope << " set reallocReq='" << count << "' m_reallocReq='" << m_reallocReq.load()
                                     << "' m_hasReallocReq='" << (m_hasReallocReq ? 1 : 0) << "'.");
}

int32_t RUDConsumer::takeReallocReq() {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_hasReallocReq = false;
    return m_reallocReq;
}

bool RUDConsumer::hasReallocReq() {
    std::shared_lock<std::shared_mutex> guard(m_lock);
    return m_hasReallocReq;
}

void RUDConsumer::setHasReallocReq(bool has) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_hasReallocReq = has;
}

void RUDConsumer::takeRecoveredResources(std::vector<Ref<IXrmRes>>& resources, bool& terminateOldContainers) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    resources.swap(m_recoveredResources);
    m_recoveredResources.clear();
    terminateOldContainers = m_terminateOldContainers;
}

// Callbacks go with their requests: kept, they would be told the outcome of
// a later, unrelated release of the same kind and host.
void RUDConsumer::clearRequests() {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    m_releaseReqs.clear();
    m_releaseCallbacks.clear();
    m_reallocReq = 0;
    m_hasReallocReq = false;
}

void RUDConsumer::addReleaseReq(const Ref<IXrmRes>& resource, int32_t releaseKind,
                                const Ref<IResReleaseCallback>& callback) {
    if (!resource) return;
    const ACE_CString hostName = resource->getName();
    LOG4CXX_DEBUG(rudConsumerLogger(), "RUDConsumer::addReleaseReq hostname='" << hostName << "' Flag='" << releaseKind << "'");
    std::unique_lock<std::shared_mutex> guard(m_lock);
    auto kind = m_releaseReqs.find(releaseKind);
    if (kind == m_releaseReqs.end()) {
        m_releaseReqs[releaseKind][hostName] = 1;
        VOR_LOG_ALL(rudConsumerLogger(), "RUDConsumer::addReleaseReq m_releaseReqs[flag] = newHost ");
    } else {
        auto host = kind->second.find(hostName);
        if (host == kind->second.end()) {
            kind->second[hostName] = 1;
            VOR_LOG_ALL(rudConsumerLogger(), "RUDConsumer::addReleaseReq hostMap[hostName] = 1 ");
        } else {
            ++host->second;
            VOR_LOG_ALL(rudConsumerLogger(), "RUDConsumer::addReleaseReq after change slots='" << host->second << "'");
        }
    }
    m_releaseCallbacks[releaseKind][hostName].push_back(callback);
}

bool RUDConsumer::getReleaseReq(int32_t releaseKind, HostMap& hosts, CallbackMap& callbacks) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    auto kind = m_releaseReqs.find(releaseKind);
    if (kind == m_releaseReqs.end()) return false;
    hosts = kind->second;
    m_releaseReqs.erase(kind);
    for (const auto& host : hosts)
        VOR_LOG_ALL(rudConsumerLogger(), "RUDConsumer::getReleaseReq hostname='" << host.first << "' slots='" << host.second << "'");
    auto kindCallbacks = m_releaseCallbacks.find(releaseKind);
    if (kindCallbacks == m_releaseCallbacks.end()) {
        callbacks.clear();
    } else {
        callbacks = kindCallbacks->second;
        m_releaseCallbacks.erase(kindCallbacks);
    }
    return true;
}

void RUDConsumer::mergeReleaseReqs(const HostMap& hosts, const CallbackMap& callbacks, int32_t releaseKind) {
    std::unique_lock<std::shared_mutex> guard(m_lock);
    auto kind = m_releaseReqs.find(releaseKind);
    if (kind == m_releaseReqs.end()) {
        m_releaseReqs[releaseKind] = hosts;
        m_releaseCallbacks[releaseKind] = callbacks;
        return;
    }
    for (const auto& host : hosts) kind->second[host.first] += host.second;
    CallbackMap& recorded = m_releaseCallbacks[releaseKind];
    for (const auto& host : callbacks) {
        std::vector<Ref<IResReleaseCallback>>& list = recorded[host.first];
        list.insert(list.end(), host.second.begin(), host.second.end());
    }
}

void RUDConsumer::dump(int level) {
    const log4cxx::LevelPtr at = resmngr::dumpLevel(level);
    LOG4CXX_LOG(rudConsumerLogger(), at, "Enter RUDConsumer::dump");
    std::unique_lock<std::shared_mutex> guard(m_lock);
    if (m_recoveredResources.empty()) {
        LOG4CXX_LOG(rudConsumerLogger(), at, "numberOfRecoveredResources = <0>");
    } else {
        for (const Ref<IXrmRes>& resource : m_recoveredResources) resource->dump(level);
    }
    LOG4CXX_LOG(rudConsumerLogger(), at,
                "Re-allocation request(s): numberOfPendingResourceRequests = <"
                    << m_reallocReq.load() << "> hasPendingResourceRequests = <" << (m_hasReallocReq ? 1 : 0)
                    << "> shouldTernimateOldContainersOnRecovery = <" << (m_terminateOldContainers ? 1 : 0) << ">");
    struct KindText {
        int32_t kind;
        const char* none;
        const char* heading;
    };
    const KindText kinds[] = {
        {RELEASE, "releaseRequest = <", "release request(s)"},
        {REPLACE_AND_BLOCK, "replaceBlockReq = <", "replace with block request(s)"},
        {REPLACE_WITHOUT_BLOCK, "replaceWithoutBlockReq = <", "replace without blocking request(s)"},
    };
    for (const KindText& text : kinds) {
        auto kind = m_releaseReqs.find(text.kind);
        if (kind == m_releaseReqs.end()) {
            LOG4CXX_LOG(rudConsumerLogger(), at, text.none << 0 << ">");
            continue;
        }
        LOG4CXX_LOG(rudConsumerLogger(), at, text.heading);
        for (const auto& host : kind->second)
            LOG4CXX_LOG(rudConsumerLogger(), at, "hostname=<" << host.first << "> slots=<" << host.second << ">");
    }
    auto total = [this](int32_t kind) {
        auto found = m_releaseReqs.find(kind);
        return found == m_releaseReqs.end() ? 0 : totalSlots(found->second);
    };
    LOG4CXX_LOG(rudConsumerLogger(), at,
                "Summary: releaseRequest = <" << total(RELEASE) << "> replaceBlockReq = <" << total(REPLACE_AND_BLOCK)
                                              << "> replaceWithoutBlockReq = <" << total(REPLACE_WITHOUT_BLOCK)
                                              << ">");
    LOG4CXX_LOG(rudConsumerLogger(), at, "Exit RUDConsumer::dump");
}
