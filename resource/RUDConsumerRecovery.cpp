// Building a consumer's state from the registration replies: the first
// allocation is recovered, one reclaim is netted against it, and live
// containers are adopted or killed.
#include "resource/RUDConsumer.h"

#include "resource/OrkCallRUDAPI.h"
#include "resource/ResLog.h"
#include "resource/ResourceErrors.h"
#include "base/TextUtil.h"
#include "resource/XrmResource.h"

#include <ace/OS_NS_strings.h>

namespace {
log4cxx::LoggerPtr rudConsumerRecoveryLogger() {
    static log4cxx::LoggerPtr instance = resmngr::logger("RUDConsumer");
    return instance;
}

const char* const P = "RUDConsumer::RUDConsumer(): ";

ACE_CString text(const char* value) { return value ? value : ""; }

bool isLive(int32_t state) {
    return state == RUD_CONTAINER_START || state == RUD_CONTAINER_RUN || state == RUD_CONTAINER_UNKNOWN;
}
}  // namespace

RUDConsumer::RUDConsumer(const Ref<IResourceConsumer>& resConsumer, rud_handle* rudHandle,
                         const rud_allocreply_list* allocReplyList, const rud_container_reply* containerReply,
                         const rud_reclaim_reply_list* reclaimReplyList)
    : m_resConsumer(resConsumer),
      m_rudHandle(rudHandle),
      m_reallocReq(0),
      m_terminateOldContainers(false),
      m_hasReallocReq(false) {
    const int32_t allocations = allocReplyList && allocReplyList->allocations ? allocReplyList->nallocation : 0;
    if (allocations <= 0) {
        LOG4CXX_DEBUG(rudConsumerRecoveryLogger(), "create RUDConsumer from scratch since allocReplyList->nallocation  == 0");
        return;
    }
    // Further allocations of the list are not recovered.
    recover(allocReplyList->allocations[0], allocations, containerReply, reclaimReplyList);
}

void RUDConsumer::recover(const rud_allocreply& allocation, int32_t allocationCount,
                          const rud_container_reply* containerReply, const rud_reclaim_reply_list* reclaimReplyList) {
    m_terminateOldContainers = true;
    m_allocationId = text(allocation.allocId);
    const ACE_CString consumerId = text(allocation.consumer);
    const int32_t hostCount = allocation.hosts && allocation.nhosts > 0 ? allocation.nhosts : 0;
    // The slot counts as netted against the reclaim; the reply itself is left as received.
    std::vector<int32_t> slots;
    for (int32_t h = 0; h < hostCount; ++h) slots.push_back(allocation.hosts[h].slots);

    const int32_t reclaims = reclaimReplyList && reclaimReplyList->reclaims ? reclaimReplyList->nreclaim : 0;
    if (!reclaimReplyList) {
        resmngr::logMessage(rudConsumerRecoveryLogger(), log4cxx::Level::getError(), resmngr::MSG_RECORD_MISSING,
                            vor::ArgList{"The reclaimReplyList is null."});
    } else if (reclaims == 1) {
        consolidateAllocationAndReclaim(allocation, allocationCount, reclaims, reclaimReplyList->reclaims[0], slots);
    } else if (reclaims > 1) {
        resmngr::logMessage(rudConsumerRecoveryLogger(), log4cxx::Level::getError(), resmngr::MSG_SEVERAL_RECLAIMS, vor::ArgList());
    } else {
        LOG4CXX_DEBUG(rudConsumerRecoveryLogger(), P << " Recover Consumer with consumer Id= <" << consumerId << "> allocation= <"
                                  << allocationCount << "> allocId= <" << m_allocationId << "> hostnum= <" << hostCount
                                  << ">" << "> numberOfReclaims= <" << 0 << ">");
    }

    // A host without one of the attributes keeps the value of the host before.
    ACE_CString osType;
    float cpuFactor = 0.0f;
    for (int32_t h = 0; h < hostCount; ++h) {
        const ACE_CString hostName = text(allocation.hosts[h].host);
        LOG4CXX_DEBUG(rudConsumerRecoveryLogger(), P << "Recover Consumer with consumer Id='" << consumerId << "' hostname='" << hostName
                                  << "' slots=" << slots[h] << "'");
        if (allocation.attributes) readHostAttributes(allocation.attributes[h], osType, cpuFactor);
        recoverHost(consumerId, hostName, slots[h], osType, cpuFactor, containerReply);
    }
}

void RUDConsumer::recoverHost(const ACE_CString& consumerId, const ACE_CString& hostName, int32_t slots,
                              const ACE_CString& osType, float cpuFactor, const rud_container_reply* containerReply) {
    std::vector<const rud_container_info*> containers;
    for (int32_t c = 0; containerReply && containerReply->containers && c < containerReply->ncontainer; ++c) {
        const rud_container_info& container = containerReply->containers[c];
        if (ACE_OS::strcasecmp(text(container.host).c_str(), hostName.c_str()) == 0) containers.push_back(&container);
    }
    const int32_t found = static_cast<int32_t>(containers.size());
    LOG4CXX_DEBUG(rudConsumerRecoveryLogger(), P << "There are <" << found << "> containers " << "of which <" << slots
                              << "> belong to allocated slots and <" << found - slots << "> belong to other slots.");
    int32_t adopted = 0;
    for (int32_t i = 0; i < found; ++i) {
        const ACE_CString id = text(containers[i]->id);
        const int32_t state = containers[i]->state;
        LOG4CXX_DEBUG(rudConsumerRecoveryLogger(), P << "containerReply->container[" << i << "].id = <" << id << ">" << "with state <"
                                  << state << ">");
        if (!isLive(state)) {
            LOG4CXX_DEBUG(rudConsumerRecoveryLogger(), P << "ANK responsible containers: containerReply->container[" << i << "].id = <"
                                      << id << ">" << "with status <" << state << ">");
        } else if (adopted < slots) {
            Ref<IXrmRes> resource = new XrmResource(hostName, cpuFactor, osType, m_allocationId, consumerId);
            resource->setContainerId(id);
            m_recoveredResources.push_back(resource);
            ++adopted;
        } else {
            LOG4CXX_DEBUG(rudConsumerRecoveryLogger(), P << "Killing " << "containerReply->container[" << i << "].id = <" << id << ">"
                                      << "with state <" << state << ">");
            // Whether it went is not looked at: it is not adopted either way.
            call_rud_signalContainer(m_rudHandle, id.c_str(), resmngr::SIGNAL_KILL);
        }
    }
    for (int32_t i = adopted; i < slots; ++i)
        m_recoveredResources.push_back(new XrmResource(hostName, cpuFactor, osType, m_allocationId, consumerId));
}

int RUDConsumer::consolidateAllocationAndReclaim(const rud_allocreply& allocation, int32_t allocationCount,
                                                 int32_t reclaimCount, const rud_reclaim_reply& reclaim,
                                                 std::vector<int32_t>& slots) {
    const char* scope = "RUDConsumer::consolidateAllocationAndReclaim(): ";
    const ACE_CString consumerId = text(allocation.consumer);
    const ACE_CString reclaimAllocId = text(reclaim.allocId);
    const int32_t reclaimedHosts = reclaim.hosts && reclaim.nhosts > 0 ? reclaim.nhosts : 0;
    LOG4CXX_DEBUG(rudConsumerRecoveryLogger(), "Enter RUDConsumer::consolidateAllocationAndReclaim");
    LOG4CXX_DEBUG(rudConsumerRecoveryLogger(), scope << " Recover Consumer with consumer Id= <" << consumerId << "> allocations= <"
                                  << allocationCount << "> allocId of allocation= <" << m_allocationId
                                  << "> NumberOfAllocatedHosts= <" << slots.size() << "> reclaims= <" << reclaimCount
                                  << "> allocId of reclaim= <" << reclaimAllocId << "> NumberOfReclaimedHosts= <"
                                  << reclaimedHosts << ">");
    if (ACE_OS::strcasecmp(m_allocationId.c_str(), reclaimAllocId.c_str()) != 0) {
        resmngr::logMessage(rudConsumerRecoveryLogger(), log4cxx::Level::getError(), resmngr::MSG_RECLAIM_OF_OTHER_ALLOCATION,
                            vor::ArgList{m_allocationId, reclaimAllocId});
        return -1;
    }
    HostMap hostMap;
    for (int32_t r = 0; r < reclaimedHosts; ++r) {
        const ACE_CString host = text(reclaim.hosts[r].host);
        const int32_t reclaimed = reclaim.hosts[r].slots;
        for (size_t a = 0; a < slots.size(); ++a) {
            if (host != text(allocation.hosts[a].host)) continue;
            const int32_t allocated = slots[a];
            if (allocated - reclaimed < 0) {
                hostMap[host] = allocated;
                slots[a] = 0;
                resmngr::logMessage(rudConsumerRecoveryLogger(), log4cxx::Level::getError(), resmngr::MSG_RECLAIM_ABOVE_ALLOCATION,
                                    vor::ArgList{host, toString(allocated), toString(reclaimed)});
            } else {
                LOG4CXX_DEBUG(rudConsumerRecoveryLogger(), "Consolidating allocations and reclaims for consumer with consumer Id= <"
                                            << consumerId << "> hostname= <" << host << "> allocated slots = "
                                            << allocated << "> reclaimed slots = " << reclaimed << ">");
                slots[a] = allocated - reclaimed;
                hostMap[host] = reclaimed;
            }
        }
    }
    mergeReleaseReqs(hostMap, CallbackMap(), RELEASE);
    LOG4CXX_DEBUG(rudConsumerRecoveryLogger(), "Exit RUDConsumer::consolidateAllocationAndReclaim");
    return 0;
}
