// The resource manager as the orchestration client's consumer: registration
// and the first request, granted and reclaimed slots, the policy's requests
// and returns, and the wrappers every path gives slots back through.
#include "servers/ork/arm/ARM.h"

#include "common/events/EventNotification.h"
#include "servers/ork/contracts/ITask.h"
#include "base/KeloI18n.h"
#include "servers/ork/arm/OrkARMSupport.h"
#include "resource/OrkRUDResManager.h"
#include "common/sync/PeriodicManager.h"
#include "interfaces/client/ReceiverNames.h"
#include "servers/ork/tepconn/TepConnectionManager.h"

#include <ace/Time_Value.h>

#include <algorithm>

using namespace armsupport;

namespace {

// Moves slots between the orchestration client and the manager's two lease tables, starting and
// registered. A granted slot enters through onResource, which starts an instance on it or hands
// the slot back; it leaves through a reclaim or through the policy's onReleaseResources. Entry
// points take the state lock for reading and check availability, and the lease lock is taken
// inside that, never the other way round here. Calls to the resource manager report failure by a
// negative result plus a stored last error, which each path either takes and deletes, passes on or
// leaves for its caller.
const char* const UNKNOWN_AUTO_DETECT = "UNKNOWN_AUTO_DETECT";
// Serves both as the catalogue id of the text and as the code of the event raised with it.
const int32_t EVENT_NO_START_SETTINGS = 75039;
const int32_t MSG_RECLAIM = 32049;

// Overload for a bare slot, beside the shared one that takes an instance; a null slot gives an
// empty name.
ACE_CString hostOf(const Ref<IXrmRes>& resource) { return resource ? resource->getName() : ACE_CString(); }

// The phase text must end with an opening '<', because the closing '>' after the caller's name is
// written here.
void traceWrapper(const char* name, const char* phase, const char* caller, const ACE_CString& host,
                  const ACE_CString& tepId, bool failed = false) {
    LOG4CXX_DEBUG(armLogger(), name << phase << caller << "> hostName: <" << host.c_str() << "> tepId: <"
                                    << tepId.c_str() << (failed ? "> with false" : ">"));
}

}  // namespace

// Raises the prepared event only when the release is reported with status 0; any other status ends
// without an event. The text was composed beforehand, so nothing of the manager is needed here.
void ARM::BlockEventSender::onRelease(int32_t status) {
    if (status != 0) return;
    vor::EventNotificationSingleton::instance()->raiseEvent(m_eventCode, m_text);
}

// The zero interval goes with a single run after the delay. Replaying held slots uses a delay of
// 0, and a reclaim uses its grace time plus 5 seconds.
void ARM::registerOneShot(const Ref<ThreadInfoImplBase>& callback, uint32_t delaySeconds) {
    // The start hook counts a reference and the end hook (destroy) drops it,
    // so the manager outlives the timer.
    PeriodicManagerSingleton::instance()->registerMethod(
        callback, ACE_Time_Value::zero, ACE_Time_Value(static_cast<time_t>(delaySeconds)),
        makeThreadInfo(this, &ARM::holdForTimer), makeThreadInfo(this, &ARM::destroy));
}

// Registers, then asks what the consumer already holds. If nothing is allocated, the first request
// goes out; otherwise the held slots are replayed. A failed registration or first request also
// drops the policy and the profile before the error is thrown, so the manager cannot be used
// afterwards.
void ARM::registerAsConsumer() {
    RUDResManager* xrm = resourceManager();
    const ACE_CString consumerId = m_app->getConsumerId();
    if (xrm->registerConsumer(Ref<IResourceConsumer>(this), consumerId, "", m_app->getResourceBalanceInterval(),
                              static_cast<int32_t>(m_app->getOrkRecoveryTime()), true) < 0) {
        vor::logLastError(armLogger(), log4cxx::Level::getWarn());
        // Taken before the clean-up below, so that what is finally thrown is the registration's
        // own error.
        IVorErrorInfo* error = vor::takeLastError();
        if (m_policy) {
            IPolicy* policy = m_policy;
            m_policy = nullptr;
            policy->destory();
        }
        m_app = Ref<IApplicationProfile>();
        vor::rethrowError(error);
    }
    ++m_internalRefs;

    std::vector<Ref<IXrmRes>> held;
    bool allocated = false;
    // A failure here is not fatal: unless the call set the flag, allocated is still false and the
    // manager goes on to make its first request.
    if (xrm->getAllocactedList(consumerId, held, allocated, true) < 0) {
        vor::logLastError(armLogger(), log4cxx::Level::getAll());
        delete vor::takeLastError();
    }
    if (!allocated) {
        // A pre-started application with 10 preloaded services asks for 10 slots at once; one that
        // is not pre-started asks for 1.
        const uint32_t wanted = m_app->isPreStartApplication() ? m_app->getNumOfPreloadedServices() : 1;
        if (xrm->getResources(consumerId, 1, wanted, m_app->getResReq(), m_app->getResourceGroupName(), "CPU_SLOT",
                              0) < 0) {
            vor::logLastError(armLogger(), log4cxx::Level::getWarn());
            IVorErrorInfo* error = vor::takeLastError();
            // Has to come before m_app is cleared, since unregisterAsConsumer reads the consumer
            // id from the profile and returns at once without one. The error was taken first
            // because that call may store and delete one of its own.
            unregisterAsConsumer();
            if (m_policy) {
                IPolicy* policy = m_policy;
                m_policy = nullptr;
                policy->destory();
            }
            m_app = Ref<IApplicationProfile>();
            vor::rethrowError(error);
        }
        return;
    }
    // The replay is handed to a one-shot timer and not run inside the registration. An allocation
    // that is reported with an empty list leads to neither a request nor a replay.
    if (!held.empty()) registerOneShot(makeThreadInfo(this, &ARM::replayResources, held), 0);
}

// Sends each held slot down the same path as a newly granted one. onResource has already dealt
// with the slot of a failed start, so the error is dropped and the next slot gets its turn.
void ARM::replayResources(std::vector<Ref<IXrmRes>> resources) {
    for (const Ref<IXrmRes>& resource : resources) {
        if (onResource(resource) < 0) delete vor::takeLastError();
    }
}

// Best effort: a failure is logged and forgotten, so callers that are already failing or shutting
// down can carry on.
void ARM::unregisterAsConsumer() {
    if (!m_app) return;
    if (resourceManager()->unregisterConsumer(m_app->getConsumerId()) < 0) {
        vor::logLastError(armLogger(), log4cxx::Level::getInfo());
        delete vor::takeLastError();
    }
}

// The name for the new instance is made here, before the start. If the failure comes earlier, for
// instance because the manager is out of service, tepId is still empty, but the slot is handed
// back all the same.
int32_t ARM::onResource(Ref<IXrmRes> resource) {
    LOG4CXX_DEBUG(armLogger(), "ARM::onResource" << " Entered... hostName: <" << hostOf(resource).c_str() << ">");
    ACE_CString tepId;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        if (!resource) {
            ARM_ASSERT_FAILED("xrmRes != 0");
            vor::throwError(ARM_NULL_RESOURCE, "", ARM_LOCATION);
        }
        tepId = corvCDRMarshal::newReceiverName();
        LOG4CXX_DEBUG(armLogger(), "ARM::onResource" << " onResourceTrace hostName: <" << hostOf(resource).c_str()
                                                     << "> tepId: <" << tepId.c_str() << ">");
        return startTep(tepId, resource);
    });
    // Runs after the guarded block, so the state lock is no longer held by this call while the
    // slot is handed back. A null slot leaves nothing to return.
    if (result < 0 && resource) giveBackUnstartedSlot(tepId, resource, result);
    if (log4cxx::Logger::isDebugEnabledFor(armLogger())) dump(5);
    LOG4CXX_DEBUG(armLogger(), "ARM::onResource" << " Finished:  app name: <" << getApplicationName().c_str()
                                                 << ">  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
                                                 << "> code: <" << (result & 0xFFFFFF) << ">");
    return result;
}

// Chooses by the low 24 bits of the result: 0x81000123, for example, gives 0x000123. For a host
// unknown to the orchestration no call is made. Missing start settings on a host whose OS type is
// known ask for the host to be blocked and for an event on release. All other failures return the
// slot unblocked.
void ARM::giveBackUnstartedSlot(const ACE_CString& tepId, const Ref<IXrmRes>& resource, int32_t result) {
    const int32_t code = result & 0xFFFFFF;
    if (code == HOST_UNKNOWN_TO_ORCHESTRATION) {
        vor::logLastError(armLogger(), log4cxx::Level::getDebug());
    } else {
        // The slot goes back whatever the failure; its error stays the caller's.
        IVorErrorInfo* error = vor::takeLastError();
        // A host whose type is still to be detected may lack settings only for now, so that case
        // is neither logged as a warning nor blocked.
        const ACE_CString osType = resource->getOsType();
        const bool autoDetect = osType == UNKNOWN_AUTO_DETECT;
        if (error && !(code == NO_START_SETTINGS && autoDetect))
            vor::logError(armLogger(), log4cxx::Level::getWarn(), *error);
        if (code == NO_START_SETTINGS && !autoDetect) {
            const ACE_CString text = catalogueText(
                EVENT_NO_START_SETTINGS, {getApplicationName(), resource->getName(), osType});
            Ref<IResReleaseCallback> sender(new BlockEventSender(EVENT_NO_START_SETTINGS, text));
            replaceResource2Xrm("ARM::onResource", tepId, resource, 1, sender);
        } else {
            replaceResource2Xrm("ARM::onResource", tepId, resource, 0, Ref<IResReleaseCallback>());
        }
        // Put back because replaceResource2Xrm can leave an error of its own; the caller of
        // onResource must see why the start failed.
        vor::setLastError(error);
    }
}

// Touches no slot; the answer is 0 while the manager is in service and a negative result
// otherwise.
int32_t ARM::onReclaimForce(Ref<IXrmRes>) {
    return VOR_GUARDED([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        return 0;
    });
}

// Each entry in hosts stands for one slot, so a name given twice asks for two. Starting instances
// are used up first, and only names still left go on to registered ones. For hosts a, a, b with
// one instance starting on a, the second step looks for a and b. Names that match nothing are
// passed over without an error.
int32_t ARM::onReclaimResource(const std::vector<ACE_CString>& hosts, int gracePeriod, bool keepRunning,
                               int releaseOnReclaim) {
    LOG4CXX_DEBUG(armLogger(), "ARM::onReclaimResource" << " Entered... , numResources: '" << hosts.size()
                                                        << "' gracePeriod='" << gracePeriod << "' keepRunning='"
                                                        << keepRunning << "' releaseOnReclam='" << releaseOnReclaim
                                                        << "'.");
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        StateReadHold hold(m_stateLock);
        checkAvailable();
        std::vector<ACE_CString> remaining(hosts);
        // Held over both steps so that no instance can move from starting to registered in between
        // and be missed by both. The steps lock it again, which the recursive mutex permits.
        std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
        reclaimUnprovisionedResource(remaining, releaseOnReclaim != 0);
        reclaimProvisionedResource(remaining, gracePeriod, releaseOnReclaim != 0);
        return 0;
    });
    if (log4cxx::Logger::isDebugEnabledFor(armLogger())) dump(5);
    LOG4CXX_DEBUG(armLogger(), "ARM::onReclaimResource" << " Finished:  app name: <" << getApplicationName().c_str()
                                                        << ">  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
                                                        << "> code: <" << (result & 0xFFFFFF) << ">");
    return result;
}

// Removes one starting instance per matched name and strikes that name from hosts; unmatched names
// stay for the caller. The caller has to hold the state lock.
void ARM::reclaimUnprovisionedResource(std::vector<ACE_CString>& hosts, bool releaseOnReclaim) {
    LOG4CXX_DEBUG(armLogger(), "ARM::reclaimUnprovisionedResource" << " Entered... , numResources: '" << hosts.size()
                                                                   << "' releaseOnReclam='" << releaseOnReclaim
                                                                   << "'.");
    std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
    for (auto host = hosts.begin(); host != hosts.end();) {
        auto entry = std::find_if(m_leases.starting.begin(), m_leases.starting.end(),
                                  [&](const std::pair<const ACE_CString, TepLeases::Starting>& candidate) {
                                      return hostOf(candidate.second.resource) == *host;
                                  });
        if (entry == m_leases.starting.end()) {
            ++host;
            continue;
        }
        const ACE_CString tepId = entry->first;
        const Ref<IXrmRes> resource = entry->second.resource;
        unregisterTepWithSCM("ARM::reclaimUnprovisionedResource", tepId, resource);
        // Without releaseOnReclaim the lease is forgotten here and no release call is made.
        if (releaseOnReclaim) releaseResource2Xrm("ARM::reclaimUnprovisionedResource", tepId, resource);
        --m_internalRefs;
        m_leases.starting.erase(entry);
        host = hosts.erase(host);
    }
}

// Unlike a starting instance, a registered one keeps its table entry: it is told of the reclaim
// and given a timer, and tepReclaimTimerExpired follows when that runs out.
void ARM::reclaimProvisionedResource(std::vector<ACE_CString>& hosts, int32_t gracePeriod, bool releaseOnReclaim) {
    LOG4CXX_DEBUG(armLogger(), "ARM::reclaimProvisionedResource" << " Entered... , numResources: '" << hosts.size()
                                                                 << "' gracePeriod='" << gracePeriod
                                                                 << "' releaseOnReclam='" << releaseOnReclaim << "'.");
    std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
    for (auto host = hosts.begin(); host != hosts.end();) {
        auto entry = std::find_if(m_leases.registered.begin(), m_leases.registered.end(),
                                  [&](const std::pair<const ACE_CString, TepLeases::Registered>& candidate) {
                                      const Ref<IVorTep>& tep = candidate.second.tep;
                                      // Passing over instances already marked as reclaimed lets a
                                      // host name that occurs twice reach a second instance on
                                      // that host.
                                      return tep && hostOf(tep->getXrmRes()) == *host && !tep->isReclaimed();
                                  });
        if (entry == m_leases.registered.end()) {
            ++host;
            continue;
        }
        const Ref<IVorTep> tep = entry->second.tep;
        LOG4CXX_DEBUG(armLogger(), "ARM::reclaimProvisionedResource "
                                       << catalogueText(MSG_RECLAIM, {entry->first, tep->getTepPid(),
                                                                      getApplicationName(), *host})
                                              .c_str());
        // Seconds become milliseconds, the unit of the session type's own limit. That limit can
        // only shorten the time, and a negative one means there is none: 30 seconds with a limit
        // of 1500 gives 1500.
        uint32_t grace = static_cast<uint32_t>(gracePeriod) * 1000u;
        const Ref<ISSN> session = tep->getSsn();
        if (session) {
            const int32_t typeGrace = m_app->getReclaimGracePeriod(session->getType());
            if (typeGrace >= 0) grace = std::min(grace, static_cast<uint32_t>(typeGrace));
        }
        // Rounds to the nearest second: 1499 gives 1 and 1500 gives 2, so the timer below runs for
        // 6 or 7 seconds.
        uint32_t seconds = grace / 1000 + (grace % 1000 >= 500 ? 1 : 0);
        bool busy = false;
        // An instance that accepts the reclaim and is not busy needs no grace, which leaves the
        // bare 5 seconds. If the call fails, the full time is kept.
        if (tep->setReclaim(static_cast<int32_t>(grace), &busy) >= 0 && !busy) seconds = 0;
        // Keeps the release choice with the lease, since the timer's callback is not given it.
        entry->second = TepLeases::Registered{releaseOnReclaim ? 1 : 0, tep};
        LOG4CXX_DEBUG(armLogger(), "ARM::reclaimProvisionedResource" << " tepId: <" << entry->first.c_str()
                                                                     << "> reclaim timer: <" << seconds + 5
                                                                     << "> seconds");
        registerOneShot(makeThreadInfo(this, &ARM::tepReclaimTimerExpired, TepReclaimInfo{tep, session}),
                        seconds + 5);
        host = hosts.erase(host);
    }
}

// Does nothing when enough instances are already starting. With current 3 and extra 2, three
// starting instances end the call, while two lead to a request for 5. A current of 0 skips that
// test. A negative extra lowers the total: 3 and -1 ask for 2.
void ARM::adjustResourceRequest(uint32_t current, int32_t extra) {
    requireProfile();
    StateReadHold hold(m_stateLock);
    checkAvailable();
    size_t starting = 0;
    {
        // The lease lock covers just this reading, so it is not held during the call to the
        // resource manager.
        std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
        starting = m_leases.starting.size();
    }
    if (current != 0 && starting >= current) return;
    const uint32_t wanted = current + static_cast<uint32_t>(extra);
    if (resourceManager()->modify(m_app->getConsumerId(), wanted) < 0) {
        vor::logLastError(armLogger(), log4cxx::Level::getAll());
        delete vor::takeLastError();
    }
}

// Empties the caller's list from the front, skipping null entries. For each instance the tasks go
// back to their sessions first, then the connection and the lease go, and the slot is released
// last, when nothing here refers to it any more. There is no guard, so an exception reaches the
// caller.
void ARM::onReleaseResources(std::vector<Ref<IVorTep>>& teps) {
    StateReadHold hold(m_stateLock);
    checkAvailable();
    while (!teps.empty()) {
        const Ref<IVorTep> tep = teps.front();
        teps.erase(teps.begin());
        if (!tep) continue;
        std::vector<Ref<ITask>> tasks;
        tep->dequeueTasks(tasks);
        for (const Ref<ITask>& task : tasks) {
            const Ref<ISSN> session = task ? task->getSession() : Ref<ISSN>();
            if (!session) {
                ARM_ASSERT_FAILED("ssn != 0");
                vor::throwError(ARM_TASK_NO_SESSION, "", ARM_LOCATION);
            }
            session->requeueTask(task);
        }
        unregisterTepWithSCM("ARM::onReleaseResources", tep);
        --m_internalRefs;
        {
            std::lock_guard<std::recursive_mutex> guard(m_leases.lock());
            m_leases.registered.erase(tep->getTepId());
        }
        releaseResource2Xrm("ARM::onReleaseResources", tep);
    }
}

// Ready when at most one reference exists beyond the counted internal ones. With the policy, the
// two boundary references and the consumer registration, internal is 4: a count of 5 is ready, a
// count of 6 is not. The hold of a pending one-shot timer is not counted as internal, so it can
// delay expiry.
bool ARM::isReadyToExpire() {
    StateReadHold hold(m_stateLock);
    checkAvailable();
    requireProfile();
    LOG4CXX_DEBUG(armLogger(), "ARM::isReadyToExpire" << " Entered: app name: <" << getApplicationName().c_str()
                                                      << ">");
    const int32_t count = refCount();
    const int32_t internal = m_internalRefs.load();
    const bool ready = internal + 1 >= count;
    LOG4CXX_DEBUG(armLogger(), "ARM::isReadyToExpire" << " Finished: app name: <" << getApplicationName().c_str()
                                                      << "> with " << (ready ? "true" : "false"));
    return ready;
}

// For a null instance the empty id and null slot are still passed on to the overload below.
bool ARM::releaseResource2Xrm(const char* caller, const Ref<IVorTep>& tep) {
    const ACE_CString tepId = tep ? tep->getTepId() : ACE_CString();
    return releaseResource2Xrm(caller, tepId, tep ? tep->getXrmRes() : Ref<IXrmRes>());
}

// On failure the error is logged but not taken, so it remains the last error after this returns
// false.
bool ARM::releaseResource2Xrm(const char* caller, const ACE_CString& tepId, const Ref<IXrmRes>& resource) {
    const ACE_CString host = hostOf(resource);
    traceWrapper("ARM::releaseResource2Xrm", " Entered: called From <", caller, host, tepId);
    if (resourceManager()->release(resource) >= 0) {
        traceWrapper("ARM::releaseResource2Xrm", " Finished: called From <", caller, host, tepId);
        return true;
    }
    vor::logLastError(armLogger(), log4cxx::Level::getAll());
    traceWrapper("ARM::releaseResource2Xrm", " Finished: called From <", caller, host, tepId, true);
    return false;
}

// Any non-zero block asks for the host to be blocked; the callback, which may be null, goes along
// with the request. A failure leaves its error stored, so callers with an error to keep must take
// it beforehand.
bool ARM::replaceResource2Xrm(const char* caller, const ACE_CString& tepId, const Ref<IXrmRes>& resource,
                              int32_t block, const Ref<IResReleaseCallback>& callback) {
    const ACE_CString host = hostOf(resource);
    traceWrapper("ARM::replaceResource2Xrm", " Entered: called From <", caller, host, tepId);
    if (resourceManager()->replace(resource, block != 0, callback) >= 0) {
        traceWrapper("ARM::replaceResource2Xrm", " Finished: called From <", caller, host, tepId);
        return true;
    }
    vor::logLastError(armLogger(), log4cxx::Level::getAll());
    traceWrapper("ARM::replaceResource2Xrm", " Finished: called From <", caller, host, tepId, true);
    return false;
}

// Works by id for instances that are still starting and have no instance object yet.
bool ARM::unregisterTepWithSCM(const char* caller, const ACE_CString& tepId, const Ref<IXrmRes>& resource) {
    const ACE_CString host = hostOf(resource);
    traceWrapper("ARM::unregisterTepWithSCM", " Entered: called From <", caller, host, tepId);
    if (m_connections.unRegisterResource(tepId) >= 0) {
        traceWrapper("ARM::unregisterTepWithSCM", " Finished: called From <", caller, host, tepId);
        return true;
    }
    vor::logLastError(armLogger(), log4cxx::Level::getAll());
    traceWrapper("ARM::unregisterTepWithSCM", " Finished: called From <", caller, host, tepId, true);
    return false;
}

// Guarded, unlike the overload by id: an exception from the connection manager becomes false, so
// onReleaseResources still goes on to erase the lease and release the slot.
bool ARM::unregisterTepWithSCM(const char* caller, const Ref<IVorTep>& tep) {
    const ACE_CString tepId = tep ? tep->getTepId() : ACE_CString();
    const ACE_CString host = tep ? hostOf(tep->getXrmRes()) : ACE_CString();
    traceWrapper("ARM::unregisterTepWithSCM", " Entered: called From <", caller, host, tepId);
    const int32_t result = VOR_GUARDED([&]() -> int32_t { return m_connections.unRegisterResource(tep); });
    if (result >= 0) {
        traceWrapper("ARM::unregisterTepWithSCM", " Finished: called From <", caller, host, tepId);
        return true;
    }
    vor::logLastError(armLogger(), log4cxx::Level::getAll());
    traceWrapper("ARM::unregisterTepWithSCM", " Finished: called From <", caller, host, tepId, true);
    return false;
}
