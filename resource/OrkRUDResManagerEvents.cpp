// The orchestration events: grants reach the consumer slot by slot; forced
// reclaims and unavailable hosts reach it as reclaims; container changes
// are only logged. The callbacks run on the orchestration library's thread
// and call consumers with no lock of this subsystem held.
#include "resource/OrkRUDResManager.h"

#include "resource/OrkCallRUDAPI.h"
#include "resource/ResLog.h"
#include "resource/ResManagerSupport.h"
#include "resource/ResourceErrors.h"
#include "base/TextUtil.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLog.h"

#include <algorithm>
#include <sstream>

namespace {

using resmngr::raise;
using resmngr::shown;

log4cxx::LoggerPtr orkRUDResManagerEventsLogger() { return resmngr::managerLogger(); }

// The table is indexed by the state itself, so its order has to follow the numbering of the
// states, and the bound 7 has to follow the number of names. State 2 gives CONTAINER_RUN; -1 and 7
// fall outside 0 to 6 and give UNKNOWN, which is not the CONTAINER_UNKNOWN of state 5.
const char* containerStateName(int32_t state) {
    static const char* const names[] = {"CONTAINER_NULL",   "CONTAINER_START",   "CONTAINER_RUN",   "CONTAINER_SUSPEND",
                                        "CONTAINER_FINISH", "CONTAINER_UNKNOWN", "CONTAINER_ZOMBIE"};
    return state >= 0 && state < 7 ? names[state] : "UNKNOWN";
}

// Shared answer of the callbacks that test their record before entering runGuarded: the missing
// type is logged at ERROR and -1 goes back, with nothing raised.
int missingRecord(const char* recordType) {
    resmngr::logMessage(orkRUDResManagerEventsLogger(), log4cxx::Level::getError(), resmngr::MSG_RECORD_MISSING, vor::ArgList{recordType});
    return -1;
}

}  // namespace

// Turns one reply into single-slot grants. The consumer named in the reply is looked up once, then
// each slot of each host becomes its own resource object and its own onResource call: hosts with 2
// and 3 slots give five calls. A null reply, or a consumer without a state object, raises before
// the first grant.
int RUDResManager::addResource(rud_allocreply* reply) {
    const char* operation = "RUDResManager::addResource() : ";
    VOR_LOG_ALL(orkRUDResManagerEventsLogger(), "Enter " << operation);
    const rud_allocreply* rudReplay = reply;
    int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        VOR_ASSERT(rudReplay != 0);
        if (!rudReplay)
            raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION, resmngr::nullObjectArguments("rudReply", operation));
        const ACE_CString consumerId = shown(reply->consumer);
        Ref<RUDConsumer> conPtr;
        instance()->getResConsumer(consumerId, conPtr);
        if (!conPtr) raise(resmngr::RES_NO_CONSUMER_OBJECT, VOR_LOCATION, vor::ArgList{"RUDConsumerPtr", operation});
        LOG4CXX_DEBUG(orkRUDResManagerEventsLogger(), "In " << operation << " RUD replys with consumerId='" << consumerId
                                      << "', number of host='" << reply->nhosts << "'");
        // The null test of the array stands in the loop condition, so a reply without hosts, or
        // with a count of zero or less, grants nothing and still ends in 0.
        for (int32_t host = 0; reply->hosts && host < reply->nhosts; ++host) {
            const rud_host_slots& slots = reply->hosts[host];
            LOG4CXX_DEBUG(orkRUDResManagerEventsLogger(), "In " << operation << " host '" << shown(slots.host)
                                          << "' with number of slots ='" << slots.slots << "'");
            for (int32_t slot = 0; slot < slots.slots; ++slot) {
                Ref<IXrmRes> resource;
                createXrmResource(resource, host, reply);
                LOG4CXX_DEBUG(orkRUDResManagerEventsLogger(), "In " << operation << " hostType =" << resource->getOsType());
                Ref<IResourceConsumer> consumer = conPtr->getResConsumer();
                // One slot the consumer could not take does not keep the others from it.
                if (consumer && consumer->onResource(resource) < 0) resmngr::logAndDropLastError(orkRUDResManagerEventsLogger());
            }
        }
        return 0;
    });
    VOR_LOG_ALL(orkRUDResManagerEventsLogger(), "Exit " << operation << " hr='" << result << "'.");
    return result;
}

// Flattens the record, entries first and then the hosts of each entry, into one OnReclaimResource
// call per host, carrying that host's slot count and the single timeout of the whole record. The
// results of the calls are not collected: OnReclaimResource guards itself, so a host that fails
// does not stop the ones after it.
int RUDResManager::reclaimForce(rud_allocreclaim* reclaim) {
    const char* operation = "RUDResManager::reclaimForce() : ";
    if (!reclaim) return missingRecord("rud_allocreclaim");
    return vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        for (int32_t index = 0; reclaim->entries && index < reclaim->nentries; ++index) {
            const rud_reclaim_entry& entry = reclaim->entries[index];
            for (int32_t host = 0; entry.hosts && host < entry.nhosts; ++host) {
                const rud_host_slots& slots = entry.hosts[host];
                VOR_LOG_ALL(orkRUDResManagerEventsLogger(), operation << "  host[" << host << "] hostname ='" << shown(slots.host)
                                                << "' # of slots ='" << slots.slots
                                                << " allocID =" << shown(entry.allocId) << "' reclaimTimeout='"
                                                << reclaim->timeout << "'");
                instance()->OnReclaimResource(shown(entry.consumer), shown(slots.host), slots.slots, reclaim->timeout,
                                              false, 1);
            }
        }
        return 0;
    });
}

int RUDResManager::hostStateChange(rud_hoststatechange_t* change) {
    const char* operation = "RUDResManager::hostStateChange() : ";
    if (!change) return missingRecord("rud_hoststatechange_t");
    return vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        std::ostringstream fields;
        fields << shown(change->host) << "' slots ='" << change->slots << "' consumerId ='" << shown(change->consumer)
               << "' allocId ='" << shown(change->allocId) << "' newState='" << hostStateName(change->state)
               << "' clientName='" << shown(change->clientName) << "'";
        // State 1 is the only one that leads to a reclaim; a change to another state is logged and
        // answered with 0.
        if (change->state != 1) {
            LOG4CXX_DEBUG(orkRUDResManagerEventsLogger(), "Enter " << operation << "  hostname ='" << fields.str());
            return 0;
        }
        LOG4CXX_DEBUG(orkRUDResManagerEventsLogger(), operation << "  host state is changed. hostname ='" << fields.str());
        // The whole slot count of the record is reclaimed with a grace period of 0 and keepRunning
        // set, where reclaimForce passes the record's timeout and false.
        return instance()->OnReclaimResource(shown(change->consumer), shown(change->host), change->slots, 0, true, 1);
    });
}

int RUDResManager::containerStateChg(rud_containerstatechg_t* change) {
    const char* operation = "RUDResManager::containerStateChg() : ";
    if (!change) return missingRecord("rud_containerstatechg_t");
    return vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        // Both conditions are needed for the ERROR message: a finish with exit reason 0 takes the
        // DEBUG line below, as do the other states.
        if (change->state == RUD_CONTAINER_FINISH && change->exitReason != 0) {
            const char* reason = rud_strexitreason(change->exitReason);
            resmngr::logMessage(orkRUDResManagerEventsLogger(), log4cxx::Level::getError(), resmngr::MSG_CONTAINER_ENDED,
                                vor::ArgList{shown(change->containerId), shown(reason), toString(change->exitStatus)});
            return 0;
        }
        LOG4CXX_DEBUG(orkRUDResManagerEventsLogger(), "Enter " << operation << "  containerID ='" << shown(change->containerId)
                                         << "' allocId ='" << shown(change->allocId) << "' newState='"
                                         << containerStateName(change->state) << "' clientName='"
                                         << shown(change->clientName) << "'");
        return 0;
    });
}

// Common end of both reclaim paths. Under the lock it marks the consumer as needing a
// re-allocation, then, with the lock let go, it tells the consumer which slots to give up. An
// unknown consumer is answered with 0, a state without a consumer object with -1.
int32_t RUDResManager::OnReclaimResource(const ACE_CString& consumerId, const ACE_CString& hostName, int32_t slots,
                                         int gracePeriod, bool keepRunning, int releaseOnReclam) {
    const char* operation = "RUDResManager::OnReclaimResource() : ";
    return vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        {
            // The block ends this lock before onReclaimResource runs. A consumer that answers by
            // calling release or replace would lock m_lock again, and a thread must not lock a
            // std::shared_mutex it already holds.
            std::shared_lock<std::shared_mutex> guard(m_lock);
            auto entry = m_rudConsumerMap.find(consumerId);
            if (entry != m_rudConsumerMap.end()) {
                const Ref<RUDConsumer>& conPtr = entry->second;
                VOR_ASSERT(conPtr != 0);
                if (!conPtr)
                    raise(resmngr::RES_NO_CONSUMER_OBJECT, VOR_LOCATION, vor::ArgList{"RUDConsumerPtr", operation});
                // The next housekeeping pass asks again for the wanted count.
                conPtr->setHasReallocReq(true);
            }
        }
        Ref<RUDConsumer> conPtr;
        if (getResConsumer(consumerId, conPtr) != 0 || !conPtr) {
            // takeLastError hands over the error object, so it is deleted here; otherwise the
            // failed lookup would stay behind as the last error of an operation that answers 0.
            delete vor::takeLastError();
            LOG4CXX_DEBUG(orkRUDResManagerEventsLogger(), operation << "can not get conPtr for consumer " << consumerId);
            return 0;
        }
        Ref<IResourceConsumer> consumer = conPtr->getResConsumer();
        if (!consumer) return -1;
        // A count the library got wrong (negative) reclaims nothing.
        const std::vector<ACE_CString> hosts(static_cast<size_t>(std::max(slots, 0)), hostName);
        if (keepRunning)
            resmngr::logMessage(orkRUDResManagerEventsLogger(), log4cxx::Level::getInfo(), resmngr::MSG_RECLAIM_KEEP_RUNNING,
                                vor::ArgList{hostName, toString(slots), consumerId});
        else
            resmngr::logMessage(orkRUDResManagerEventsLogger(), log4cxx::Level::getInfo(), resmngr::MSG_RECLAIM,
                                vor::ArgList{hostName, toString(slots), consumerId, toString(gracePeriod)});
        consumer->onReclaimResource(hosts, gracePeriod, keepRunning, releaseOnReclam);
        return 0;
    });
}
