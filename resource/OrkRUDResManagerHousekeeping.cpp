// The housekeeping pass that carries out the recorded releases and
// re-allocations with their retry rules, the check of every allocation after
// a reconnection, and the manager's dump.
#include "resource/OrkRUDResManager.h"

#include "resource/OrkCallRUDAPI.h"
#include "resource/ProcessExit.h"
#include "resource/ResLog.h"
#include "resource/ResManagerSupport.h"
#include "resource/ResourceErrors.h"
#include "base/TextUtil.h"
#include "base/VorAssert.h"
#include "base/VorException.h"
#include "base/VorLog.h"

namespace {

using resmngr::raise;

log4cxx::LoggerPtr orkRUDResManagerHousekeepingLogger() { return resmngr::managerLogger(); }

const char* const RELEASE_SCOPE = "RUDResManager::rudReleaseInHouseKeeping";

// Entries may be null, because release records its slots without a callback, so each one is tested
// before the call.
void tell(const std::vector<Ref<IResReleaseCallback>>& callbacks, int32_t status) {
    for (const Ref<IResReleaseCallback>& callback : callbacks)
        if (callback) callback->onRelease(status);
}

// After one of these two errors the host is not tried again: the caller drops it from both maps
// and tells its callbacks 2.
bool hostGivenUp(int32_t error) {
    return error == resmngr::RUD_HOST_NOT_IN_ALLOCATION || error == resmngr::RUD_HOST_UNKNOWN;
}

}  // namespace

// One pass over the consumers. For each, the recorded releases are taken out kind by kind and
// sent, what has to be repeated is merged back, and the wanted count goes out last. The shared
// lock is held through the whole pass, library calls included, so rudReleaseInHouseKeeping and
// modifyInHouseKeeping must not lock m_lock themselves.
void RUDResManager::houseKeeping() {
    const char* operation = "RUDResManager::houseKeeping";
    VOR_LOG_ALL(orkRUDResManagerHousekeepingLogger(), "Enter " << operation);
    {
        std::shared_lock<std::shared_mutex> guard(m_lock);
        RUDConsumer::HostMap hostMap;
        RUDConsumer::CallbackMap callbackMap;
        for (const auto& entry : m_rudConsumerMap) {
            hostMap.clear();
            const Ref<RUDConsumer>& conPtr = entry.second;
            VOR_ASSERT(conPtr != 0);
            if (!conPtr) raise(resmngr::RES_NO_CONSUMER_OBJECT, VOR_LOCATION, vor::ArgList{"RUDConsumerPtr", operation});
            rud_handle* handle = conPtr->getRUDHandle();
            const ACE_CString allocId = conPtr->getAllocationId();
            // Kind 1 first: a slot given back for good also settles the count asked for next.
            bool released = false;
            const int32_t kinds[] = {RUDConsumer::RELEASE, RUDConsumer::REPLACE_AND_BLOCK,
                                     RUDConsumer::REPLACE_WITHOUT_BLOCK};
            for (int32_t kind : kinds) {
                hostMap.clear();
                callbackMap.clear();
                if (!conPtr->getReleaseReq(kind, hostMap, callbackMap)) continue;
                // A non-zero result asks for a repeat. rudReleaseInHouseKeeping takes finished
                // hosts out of both maps as it goes, so after its retries only the part still to
                // be released is merged back.
                if (rudReleaseInHouseKeeping(handle, allocId, hostMap, callbackMap, kind) != 0)
                    conPtr->mergeReleaseReqs(hostMap, callbackMap, kind);
                if (kind == RUDConsumer::RELEASE) {
                    released = true;
                    conPtr->setHasReallocReq(true);
                }
            }
            if (!conPtr->hasReallocReq()) continue;
            const int32_t count = conPtr->takeReallocReq();
            // release records a wanted count of 0 along with its slot. After a request of kind
            // RELEASE that 0 needs no call of its own and the pass moves on, while a count of 4
            // set by a later modify is still sent. A 0 without such a request is sent too.
            if (count == 0 && released) continue;
            if (modifyInHouseKeeping(handle, allocId, static_cast<uint32_t>(count)) != 0) {
                LOG4CXX_DEBUG(orkRUDResManagerHousekeepingLogger(), operation << " reallocation failed due to RUDE_RUDKD_DOWN, retry it later, "
                                                     "allocId='"
                                                  << allocId << "' maxRes='" << count << "'.");
                // takeReallocReq has cleared the mark, so it is set again to make the next pass
                // repeat the request.
                conPtr->setHasReallocReq(true);
            }
        }
    }
    VOR_LOG_ALL(orkRUDResManagerHousekeepingLogger(), "Exit " << operation);
}

// Sends the hosts in one call and, if that fails, narrows the request: host by host, then slot by
// slot where a host answers RUD_BAD_RANGE. After the retries the maps hold only what is still to
// be released, and 1 tells the caller to merge it back. Callbacks get 0 for what was given back
// and 2 for a host given up; the others stay recorded and hear nothing yet.
int32_t RUDResManager::rudReleaseInHouseKeeping(rud_handle* rudHandle, const ACE_CString& allocId,
                                                RUDConsumer::HostMap& hostMap, RUDConsumer::CallbackMap& callbackMap,
                                                int32_t releaseKind) {
    if (hostMap.empty()) return 0;
    return vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        VOR_LOG_ALL(orkRUDResManagerHousekeepingLogger(), RELEASE_SCOPE << " Enter release hosts (" << hostMap.size() << ")");
        LOG4CXX_DEBUG(orkRUDResManagerHousekeepingLogger(), RELEASE_SCOPE << ": allocation ID '" << allocId << "'");
        for (const auto& host : hostMap)
            LOG4CXX_DEBUG(orkRUDResManagerHousekeepingLogger(), RELEASE_SCOPE << " releasing '" << host.second << "' from hosts '" << host.first
                                                  << " hostname ='" << host.first << " slots='" << host.second << "'");
        const ACE_CString kindText = toString(releaseKind);

        if (call_rud_release(rudHandle, allocId, hostMap, releaseKind) == 0) {
            for (const auto& host : callbackMap) tell(host.second, 0);
            return 0;
        }
        int32_t error = resmngr::rudErrno();
        resmngr::logMessage(orkRUDResManagerHousekeepingLogger(), log4cxx::Level::getWarn(), resmngr::MSG_RELEASE_FAILED,
                            vor::ArgList{allocId, kindText, resmngr::rudErrorText(error)});
        // With the daemon down, calls per host would fail as well. Both maps are still untouched
        // here, so the whole request is merged back and no callback has been told.
        if (error == resmngr::RUD_DAEMON_DOWN) return 1;
        if (error == resmngr::RUD_ALLOCATION_UNUSABLE) {
            LOG4CXX_DEBUG(orkRUDResManagerHousekeepingLogger(),
                          RELEASE_SCOPE << ": Allocation <" << allocId << "> no longer exists. Exiting process.");
            resmngr::exitProcess();
        }

        int32_t result = 0;
        // The header has no increment: finished hosts are erased and erase returns the next one,
        // the others step on with ++host. Name and slots are copied first because the erase
        // destroys the element they come from.
        for (auto host = hostMap.begin(); host != hostMap.end();) {
            const ACE_CString name = host->first;
            const int32_t slots = host->second;
            // This is a reference into the map, and it creates an empty list if the host has none.
            // It dangles after callbackMap.erase(name), so the callbacks have to be told before
            // the erase.
            std::vector<Ref<IResReleaseCallback>>& callbacks = callbackMap[name];
            LOG4CXX_DEBUG(orkRUDResManagerHousekeepingLogger(), RELEASE_SCOPE << " retry to release per host allocId ='" << allocId
                                                  << "' hostname ='" << name << "' slots='" << slots << "'.");
            if (call_rud_release(rudHandle, allocId, RUDConsumer::HostMap{{name, slots}}, releaseKind) == 0) {
                tell(callbacks, 0);
                callbackMap.erase(name);
                host = hostMap.erase(host);
                continue;
            }
            error = resmngr::rudErrno();
            ACE_CString errorText = resmngr::rudErrorText(error);
            resmngr::logMessage(orkRUDResManagerHousekeepingLogger(), log4cxx::Level::getWarn(), resmngr::MSG_HOST_RELEASE_FAILED,
                                vor::ArgList{name, toString(slots), allocId, kindText, errorText});
            if (hostGivenUp(error)) {
                tell(callbacks, 2);
                callbackMap.erase(name);
                host = hostMap.erase(host);
                continue;
            }
            // An error that is neither final nor RUD_BAD_RANGE keeps the host with all its slots
            // and callbacks for the next pass, and the loop goes on with the other hosts.
            if (error != resmngr::RUD_BAD_RANGE) {
                result = 1;
                ++host;
                continue;
            }
            // One slot at a time; each slot given back tells the last recorded callback.
            int32_t remaining = slots;
            bool stopped = false;
            // With 3 slots and three callbacks: the first release works, the last callback is told
            // 0 and removed, and remaining is 2; the second release fails and stops the loop.
            // Unless the host is given up, it stays in the maps with 2 slots and two callbacks,
            // and result becomes 1.
            for (int32_t slot = 0; slot < slots; ++slot) {
                if (call_rud_release(rudHandle, allocId, RUDConsumer::HostMap{{name, 1}}, releaseKind) != 0) {
                    stopped = true;
                    break;
                }
                if (!callbacks.empty()) {
                    if (callbacks.back()) callbacks.back()->onRelease(0);
                    callbacks.pop_back();
                }
                --remaining;
            }
            if (stopped) {
                error = resmngr::rudErrno();
                errorText = resmngr::rudErrorText(error);
                resmngr::logMessage(orkRUDResManagerHousekeepingLogger(), log4cxx::Level::getWarn(), resmngr::MSG_SLOT_RELEASE_STOPPED,
                                    vor::ArgList{name, toString(slots), allocId, kindText, errorText});
                if (hostGivenUp(error)) {
                    // The callbacks of slots already given back have been popped, so they are not
                    // told a second time. Setting remaining to 0 sends the host to the erase below
                    // instead of to the next pass.
                    tell(callbacks, 2);
                    remaining = 0;
                }
            }
            if (remaining > 0) {
                LOG4CXX_DEBUG(orkRUDResManagerHousekeepingLogger(), RELEASE_SCOPE << " Failed to release slot. Remaining slots: <" << remaining
                                                      << "> total slots: <" << slots << "> host: <" << name
                                                      << "> error: <" << errorText << ">. Will be retried later.");
                // The smaller count has to replace the old one, or the next pass would ask again
                // for slots that are already given back.
                host->second = remaining;
                result = 1;
                ++host;
                continue;
            }
            LOG4CXX_DEBUG(orkRUDResManagerHousekeepingLogger(), RELEASE_SCOPE << " Finished releasing slots. Released slots: <" << slots
                                                  << "> total slots: <" << slots << "> host: <" << name
                                                  << "> ruderr: <" << error << ">");
            callbackMap.erase(name);
            host = hostMap.erase(host);
        }
        return result;
    });
}

// Sends a re-allocation for each consumer, which doubles as a test of whether its allocation still
// exists: RUD_ALLOCATION_UNUSABLE leads to exitProcess. The lock is exclusive, so a houseKeeping
// pass, which holds it shared, cannot take a count between the steps below.
void RUDResManager::checkAllocations() {
    const char* operation = "RUDResManager::checkAllocations() : ";
    LOG4CXX_DEBUG(orkRUDResManagerHousekeepingLogger(), "Enter " << operation);
    const int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        std::unique_lock<std::shared_mutex> guard(m_lock);
        for (const auto& entry : m_rudConsumerMap) {
            const Ref<RUDConsumer>& consumer = entry.second;
            // A missing consumer counts as a missing handle, so the one test below covers both and
            // consumer can be used freely after it.
            rud_handle* handle = consumer ? consumer->getRUDHandle() : nullptr;
            if (!handle) {
                vor::assertFailed("consumer->getRUDHandle() != 0", __FILE__, __LINE__);
                raise(resmngr::RES_NO_RUD_HANDLE, VOR_LOCATION, vor::ArgList{operation});
            }
            const ACE_CString allocId = consumer->getAllocationId();
            // A re-allocation that was pending must survive a call that fails
            // for the moment (the daemon just came back, say).
            const bool pending = consumer->hasReallocReq();
            // This has to come after pending is read, because taking the count clears the mark
            // that hasReallocReq reports.
            const int32_t count = consumer->takeReallocReq();
            if (call_rud_realloc(handle, allocId, count) == 0) continue;
            if (resmngr::rudErrno() == resmngr::RUD_ALLOCATION_UNUSABLE) {
                LOG4CXX_DEBUG(orkRUDResManagerHousekeepingLogger(), "Exit " << operation << "Allocation <" << allocId
                                                << "> no longer exists. Exiting process.");
                resmngr::exitProcess();
            }
            if (pending) consumer->setHasReallocReq(true);
        }
        return 0;
    });
    if (result == 0) LOG4CXX_DEBUG(orkRUDResManagerHousekeepingLogger(), "Exit " << operation << "Allocations are still in tact.");
}

void RUDResManager::dump(int level) {
    const log4cxx::LevelPtr at = resmngr::dumpLevel(level);
    LOG4CXX_LOG(orkRUDResManagerHousekeepingLogger(), at, "Enter RUDResManager::dump");
    {
        std::shared_lock<std::shared_mutex> guard(m_lock);
        if (m_rudConsumerMap.empty()) LOG4CXX_LOG(orkRUDResManagerHousekeepingLogger(), at, "Consumer list is empty");
        for (const auto& entry : m_rudConsumerMap) {
            const Ref<RUDConsumer>& consumer = entry.second;
            // A null consumer is dumped as well, with a null handle and an empty allocation id, so
            // a gap in the map shows up in the log instead of stopping the dump.
            const void* handle = consumer ? static_cast<const void*>(consumer->getRUDHandle()) : nullptr;
            const ACE_CString allocId = consumer ? consumer->getAllocationId() : ACE_CString();
            LOG4CXX_LOG(orkRUDResManagerHousekeepingLogger(), at, "Consumer begin: Consumer= <" << entry.first << ">rudHandle = <" << handle
                                                                    << ">allocationID = <" << allocId << ">");
            if (consumer) consumer->dump(level);
            LOG4CXX_LOG(orkRUDResManagerHousekeepingLogger(), at, "Consumer begin: Consumer= <" << entry.first << ">rudHandle = <" << handle
                                                                    << ">allocationID = <" << allocId << ">");
        }
    }
    LOG4CXX_LOG(orkRUDResManagerHousekeepingLogger(), at, "Exit RUDResManager::dump");
}
