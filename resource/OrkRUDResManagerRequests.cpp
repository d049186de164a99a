// The resource manager's allocation requests: asking for slots, changing the
// wanted count, giving slots back or swapping them, cancelling, and handing
// over the slots kept from before a restart.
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

#include <memory>

namespace {

using resmngr::raise;

log4cxx::LoggerPtr orkRUDResManagerRequestsLogger() { return resmngr::managerLogger(); }

typedef std::map<ACE_CString, Ref<RUDConsumer>> ConsumerMap;

// The condition is tested again after VOR_ASSERT, so the rejection of an empty id does not rest on
// the assert. The other argument checks in these methods follow the same pattern.
void testConsumerId(const ACE_CString& consumer, const char* operation) {
    VOR_ASSERT(consumer.length() != 0);
    if (consumer.length() == 0)
        raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION, resmngr::emptyTextArguments("consumer", operation));
}

// Cancel and modify name the argument consumerId.
void testConsumerIdArgument(const ACE_CString& consumerId, const char* operation) {
    VOR_ASSERT(consumerId.length() != 0);
    if (consumerId.length() == 0)
        raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION, resmngr::emptyTextArguments("consumerId", operation));
}

void testResource(const Ref<IXrmRes>& xrmRes, const char* operation) {
    VOR_ASSERT(xrmRes != 0);
    if (!xrmRes) raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION, resmngr::nullObjectArguments("xrmRes", operation));
}

// Being noreturn, it lets findConsumer use the map entry right after the call without an else
// branch.
[[noreturn]] void raiseUnknown(const ACE_CString& consumerId, const char* operation) {
    raise(resmngr::RES_CONSUMER_UNKNOWN, VOR_LOCATION, vor::ArgList{consumerId, operation, consumerId});
}

// With the manager's lock held: the consumer's state, never null.
Ref<RUDConsumer> findConsumer(const ConsumerMap& consumers, const ACE_CString& consumerId, const char* operation) {
    // Both failing cases raise, so callers can chain on the result, as modify does with
    // setReallocReq. An id missing from the map gives RES_CONSUMER_UNKNOWN, an id whose entry is
    // null gives RES_NO_CONSUMER_OBJECT.
    auto entry = consumers.find(consumerId);
    if (entry == consumers.end()) {
        LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), operation << " Consumer Id='" << consumerId << "' is not found in a m_rudConsumerMap. ");
        raiseUnknown(consumerId, operation);
    }
    const Ref<RUDConsumer>& conPtr = entry->second;
    VOR_ASSERT(conPtr != 0);
    if (!conPtr) raise(resmngr::RES_NO_CONSUMER_OBJECT, VOR_LOCATION, vor::ArgList{"RUDConsumerPtr", operation});
    return conPtr;
}

// The DEBUG line of a failed release of one slot; release's own text has no comma after the slot.
void logReleaseFailure(const char* operation, const ACE_CString& host, const char* slotText, int32_t flag,
                       int32_t error, const ACE_CString& errorText) {
    LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), operation << " Host Name='" << host << slotText << flag
                                      << "' rud_release failed with ruderrno=" << error
                                      << ", the error message returned from RUD is: " << errorText);
}

// The DEBUG line of a release the layer answered with a slot that is no longer ours.
void logSlotTakenBack(const char* operation, const ACE_CString& host, int32_t flag, int32_t error,
                      const ACE_CString& errorText) {
    LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), operation << " Host Name='" << host << "' slot='1' flag='" << flag
                                      << "' rud_release failed."
                                      << " ANK says we no longer own this resource. Getting rid of this "
                                         "resource. "
                                      << " ruderrno=" << error
                                      << ", the error message returned from RUD is: " << errorText);
}

// One argument list serves both the WARN message and the raised error, so the two name the same
// allocation and the same error text.
[[noreturn]] void raiseReleaseFailed(const ACE_CString& allocId, const ACE_CString& errorText) {
    const vor::ArgList arguments{allocId, errorText};
    resmngr::logMessage(orkRUDResManagerRequestsLogger(), log4cxx::Level::getWarn(), resmngr::MSG_RELEASE_FAILED, arguments);
    raise(resmngr::RES_RELEASE_FAILED, VOR_LOCATION, arguments);
}

void traceExit(const char* operation, int32_t result) {
    VOR_LOG_ALL(orkRUDResManagerRequestsLogger(), "Exit " << operation << " hr='" << result << "'.");
}

}  // namespace

// Asks for a new allocation of minRes to maxRes slots and records the id it gets. The slots
// themselves do not come back from here; they arrive through addResource. The arguments are
// checked before the library is called, and both counts have to be above 0. The caller must not
// hold m_lock, because setAllocId locks it exclusively.
int32_t RUDResManager::getResources(const ACE_CString& consumer, uint32_t minRes, uint32_t maxRes,
                                    const ACE_CString& resReq, const ACE_CString& resGrp, const ACE_CString& resType,
                                    int32_t allocOption) {
    const char* operation = "RUDResManager::getResources() : ";
    VOR_LOG_ALL(orkRUDResManagerRequestsLogger(), "Enter " << operation << "with parameters consumer='" << consumer << "' minRes='" << minRes
                                   << "' maxRes='" << maxRes << "' resReq='" << resReq << "' resGrp='" << resGrp
                                   << "' resType='" << resType << "' allocOption='" << allocOption << "'.");
    int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        testConsumerId(consumer, operation);
        VOR_ASSERT(maxRes > 0);
        if (maxRes == 0)
            raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION,
                  vor::ArgList{"maxRes", operation, "maxRes", toString(maxRes), "a number > 0"});
        VOR_ASSERT(minRes > 0);
        if (minRes == 0)
            raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION,
                  vor::ArgList{"minRes", operation, "minRes", toString(minRes), "a number > 0"});
        VOR_ASSERT(resType.length() != 0);
        if (resType.length() == 0)
            raise(resmngr::RES_INVALID_ARGUMENT, VOR_LOCATION, resmngr::emptyTextArguments("resType", operation));

        rud_handle* handle = getRudHandle(consumer);
        if (!handle) {
            LOG4CXX_WARN(orkRUDResManagerRequestsLogger(), operation << " Consumer Id='" << consumer
                                             << "' call getRudHandle() failed. It returned rudHandle = NULL.");
            raiseUnknown(consumer, operation);
        }
        ACE_CString allocId;
        if (call_rud_alloc(handle, allocId, m_clientName, consumer, static_cast<int32_t>(minRes),
                           static_cast<int32_t>(maxRes), resReq, resGrp, allocOption) != 0) {
            // The error number is read straight after the failed call, before another library call
            // can replace it; the text for the log and for the raised error is then made from the
            // saved number.
            const int32_t error = resmngr::rudErrno();
            const ACE_CString errorText = resmngr::rudErrorText(error);
            LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), operation << " Consumer Id='" << consumer << "', minRes='" << minRes
                                              << "', maxRes='" << maxRes << "', resReq='" << resReq << "', resType='"
                                              << resType << "', resGrp='" << resGrp
                                              << "' call_rud_alloc failed with ruderrno=" << error
                                              << ", the error message returned from RUD is: " << errorText);
            raise(resmngr::RES_ALLOC_FAILED, VOR_LOCATION,
                  vor::ArgList{consumer, toString(minRes), toString(maxRes), resReq, resGrp, errorText});
        }
        LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), "assign allocId='" << allocId << "' to Consumer='" << consumer << "'.");
        // From here on the consumer counts as having an allocation: getOneResource then changes
        // the count of this one instead of asking for another.
        setAllocId(consumer, allocId);
        return 0;
    });
    traceExit(operation, result);
    return result;
}

// Two ways lead to one slot. With an allocation id present, the existing allocation gets a wanted
// count of 1; without one, getResources makes a new allocation with minimum and maximum 1. In the
// first case resReq, resGrp and resType play no part, since only the id and the count go to the
// library.
int32_t RUDResManager::getOneResource(const ACE_CString& consumer, const ACE_CString& resReq,
                                      const ACE_CString& resGrp, const ACE_CString& resType) {
    const char* operation = "RUDResManager::getOneResource() : ";
    VOR_LOG_ALL(orkRUDResManagerRequestsLogger(), "Enter " << operation << "with parameters consumer='" << consumer << "' resReq='" << resReq
                                   << "' resGrp='" << resGrp << "' resType='" << resType << "'.");
    int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        testConsumerId(consumer, operation);
        ACE_CString allocId;
        {
            // The lock has to end with this block, before getResources is called: further down
            // that path setAllocId takes m_lock exclusively, which a thread still holding it
            // shared must not do.
            std::shared_lock<std::shared_mutex> guard(m_lock);
            Ref<RUDConsumer> conPtr = findConsumer(m_rudConsumerMap, consumer, operation);
            allocId = conPtr->getAllocationId();
            if (allocId.length() != 0) {
                LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), "In " << operation << " allocId='" << allocId << "' for consumer='"
                                              << consumer << "'.");
                conPtr->setReallocReq(1);
                // Asked for even when 1 is the count recorded already: the
                // consumer asks again because it holds nothing, and an
                // orchestration layer that could not grant the last request
                // (the single-host library keeps none) has forgotten it.
                conPtr->setHasReallocReq(true);
                // With a balance interval the count is left to houseKeeping, and 0 means recorded,
                // not granted. Without one the library is called at once, still under the shared
                // lock, which works because modifyInHouseKeeping does not lock m_lock.
                if (balanceInterval() != 0) return 0;
                return modifyInHouseKeeping(conPtr->getRUDHandle(), allocId, 1);
            }
        }
        LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), "In " << operation << " allocId is empty (='" << allocId << "') for consumer='"
                                      << consumer << "'.");
        return getResources(consumer, 1, 1, resReq, resGrp, resType, 0);
    });
    traceExit(operation, result);
    return result;
}

// Only records the wanted count and makes no library call, so 0 says that the count is noted, not
// that the allocation has changed; houseKeeping sends it later. Unlike getResources, it accepts a
// maxRes of 0.
int32_t RUDResManager::modify(const ACE_CString& consumerId, uint32_t maxRes) {
    const char* operation = "RUDResManager::modify() : ";
    VOR_LOG_ALL(orkRUDResManagerRequestsLogger(), "Enter " << operation << "with parameters consumerId='" << consumerId << "' maxRes='"
                                   << maxRes << "'.");
    int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        testConsumerIdArgument(consumerId, operation);
        std::shared_lock<std::shared_mutex> guard(m_lock);
        findConsumer(m_rudConsumerMap, consumerId, operation)->setReallocReq(static_cast<int32_t>(maxRes));
        return 0;
    });
    traceExit(operation, result);
    return result;
}

// The result tells the caller whether to repeat the request. It is 1 when the daemon is down,
// which makes houseKeeping mark the count again; it is 0 when the call went through, and also
// after other library errors, which are logged and not repeated. Both houseKeeping and
// getOneResource call it with m_lock held shared, so it works from the handle and id it is given
// and must not lock m_lock.
int32_t RUDResManager::modifyInHouseKeeping(rud_handle* rudHandle, const ACE_CString& allocId, uint32_t maxRes) {
    const char* operation = "RUDResManager::modifyInHouseKeeping() : ";
    LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), "Enter " << operation << "with parameters allocId='" << allocId << "' maxRes='" << maxRes
                                     << "'.");
    int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        VOR_ASSERT(rudHandle != 0);
        if (!rudHandle) raise(resmngr::RES_NO_RUD_HANDLE, VOR_LOCATION, vor::ArgList{operation});
        if (call_rud_realloc(rudHandle, allocId, static_cast<int32_t>(maxRes)) == 0) {
            LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), operation << " allocation ='" << allocId << "' maxRes='" << maxRes << "' done.");
            return 0;
        }
        const int32_t error = resmngr::rudErrno();
        resmngr::logMessage(orkRUDResManagerRequestsLogger(), log4cxx::Level::getDebug(), resmngr::MSG_REALLOC_FAILED,
                            vor::ArgList{allocId, toString(maxRes), resmngr::rudErrorText(error)});
        if (error == resmngr::RUD_DAEMON_DOWN) return 1;
        if (error == resmngr::RUD_ALLOCATION_UNUSABLE) {
            LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), operation << "Allocation <" << allocId << "> no longer exists. Exiting process.");
            resmngr::exitProcess();
        }
        return 0;
    });
    traceExit(operation, result);
    return result;
}

// Takes m_lock exclusively, so the caller must not hold it in either mode. getResources makes its
// library call without this lock, so the consumer is looked up afresh here, and an entry that has
// left the map by then raises.
int32_t RUDResManager::setAllocId(const ACE_CString& consumerId, const ACE_CString& allocId) {
    const char* operation = "RUDResManager::setAllocId() : ";
    VOR_LOG_ALL(orkRUDResManagerRequestsLogger(), "Enter " << operation << "with parameters consumerId='" << consumerId << "' allocId='"
                                   << allocId << "'.");
    int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        std::unique_lock<std::shared_mutex> guard(m_lock);
        auto entry = m_rudConsumerMap.find(consumerId);
        if (entry == m_rudConsumerMap.end()) {
            LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), operation << " Consumer Id='" << consumerId
                                              << "' is not registered. Can not find it in a m_resConsumerMap. ");
            raiseUnknown(consumerId, operation);
        }
        VOR_ASSERT(entry->second != 0);
        if (!entry->second)
            raise(resmngr::RES_NO_CONSUMER_OBJECT, VOR_LOCATION, vor::ArgList{"RUDConsumerPtr", operation});
        entry->second->setAllocationId(allocId);
        return 0;
    });
    traceExit(operation, result);
    return result;
}

// Works in two steps. Under the exclusive lock the handle and id are copied and the recorded
// requests and the id are cleared together, so a houseKeeping pass sees either the old state or
// the empty one. The library call follows with the lock released, using the copies.
int32_t RUDResManager::cancel(const ACE_CString& consumerId) {
    const char* operation = "RUDResManager::cancel() : ";
    LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), "Enter " << operation << "with parameters consumerId='" << consumerId << "'.");
    int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        testConsumerIdArgument(consumerId, operation);
        rud_handle* handle = nullptr;
        ACE_CString allocId;
        {
            std::unique_lock<std::shared_mutex> guard(m_lock);
            Ref<RUDConsumer> conPtr = findConsumer(m_rudConsumerMap, consumerId, operation);
            allocId = conPtr->getAllocationId();
            handle = conPtr->getRUDHandle();
            conPtr->clearRequests();
            // getOneResource reads an empty id as no allocation, so the next request after a
            // cancel makes a new one.
            conPtr->setAllocationId("");
        }
        return cancel(consumerId, handle, allocId);
    });
    traceExit(operation, result);
    return result;
}

// Frees the allocation named by the arguments and touches neither the map nor m_lock, so it also
// works for a consumer whose recorded id is already cleared. A library failure is raised as
// RES_ALLOCFREE_FAILED with the consumer, the allocation and the error text.
int32_t RUDResManager::cancel(const ACE_CString& consumerId, rud_handle* rudHandle, const ACE_CString& allocId) {
    const char* operation = "RUDResManager::cancel() : ";
    return vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        if (call_rud_allocfree(rudHandle, allocId) == 0) return 0;
        const int32_t error = resmngr::rudErrno();
        const ACE_CString errorText = resmngr::rudErrorText(error);
        LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), operation << " Allocation Id='" << allocId
                                          << "' call_rud_allocfree failed with ruderrno=" << error
                                          << ", the error message returned from RUD is: " << errorText);
        raise(resmngr::RES_ALLOCFREE_FAILED, VOR_LOCATION, vor::ArgList{consumerId, allocId, errorText});
    });
}

// Swaps one slot, either by recording it for houseKeeping or by calling the library at once,
// depending on the balance interval. That also decides who tells the callback: the pass if the
// request was recorded, otherwise this method before it returns, with 0 for success and 1 for
// failure, a rejected argument included.
int32_t RUDResManager::replace(Ref<IXrmRes> xrmRes, bool blackList, Ref<IResReleaseCallback> callback) {
    const char* operation = "RUDResManager::replace() : ";
    VOR_LOG_ALL(orkRUDResManagerRequestsLogger(), "Enter " << operation << "with parameters blackList='" << blackList << "'.");
    // This becomes true only after addReleaseReq has returned. If findConsumer raises, it is still
    // false and the callback is told 1 below; set any earlier, it would leave the callback with no
    // one to tell it.
    bool recorded = false;
    int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        testResource(xrmRes, operation);
        const ACE_CString host = xrmRes->getName();
        LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), "In " << operation << " with xrmRes->getName() = '" << host << "'"
                                      << " with blackList = '" << blackList << "'");
        const ACE_CString consumerId = xrmRes->getConsumerId();
        const ACE_CString allocId = xrmRes->getAllocationId();
        if (blackList)
            resmngr::logMessage(orkRUDResManagerRequestsLogger(), log4cxx::Level::getWarn(), resmngr::MSG_HOST_BLOCKED,
                                vor::ArgList{host, allocId, consumerId});
        // The handle is fetched before the branch but tested only for the direct call. The
        // recorded path relies on findConsumer to reject an unknown id, and houseKeeping gets the
        // handle from the consumer itself.
        rud_handle* handle = getRudHandle(consumerId);
        const int32_t kind = blackList ? RUDConsumer::REPLACE_AND_BLOCK : RUDConsumer::REPLACE_WITHOUT_BLOCK;
        if (balanceInterval() != 0) {
            std::shared_lock<std::shared_mutex> guard(m_lock);
            // The wanted count is left alone here, while release sets it to 0: a swap does not
            // change how many slots are wanted.
            findConsumer(m_rudConsumerMap, consumerId, operation)->addReleaseReq(xrmRes, kind, callback);
            recorded = true;
            return 0;
        }
        if (!handle) {
            LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), operation << " Consumer Id='" << consumerId << "' call getRudHandle() failed.");
            raiseUnknown(consumerId, operation);
        }
        // One resource object stands for one slot, as addResource creates them, hence the count 1
        // however many slots the consumer holds on the host.
        if (call_rud_release(handle, allocId, RUDConsumer::HostMap{{host, 1}}, kind) != 0) {
            const int32_t error = resmngr::rudErrno();
            const ACE_CString errorText = resmngr::rudErrorText(error);
            // As for a release: a slot the layer took back is given back already.
            if (resmngr::hostLeftTheAllocation(error)) {
                logSlotTakenBack(operation, host, kind, error, errorText);
                // With 0 as the result, the callback is told 0 as well. The recorded path differs:
                // there, a host given up is reported with 2.
                return 0;
            }
            logReleaseFailure(operation, host, "' slot='1', flag='", kind, error, errorText);
            raiseReleaseFailed(allocId, errorText);
        }
        return 0;
    });
    // The lock of the recorded path lives inside the lambda and is gone by now, also after a
    // raise, so a callback that calls back into the manager does not find m_lock held by its own
    // thread.
    if (!recorded && callback) {
        // The request's own failure stays the last error unless the callback fails too.
        std::unique_ptr<IVorErrorInfo> requestError(vor::takeLastError());
        const int32_t status = result == 0 ? 0 : 1;
        // The callback gets a runGuarded of its own, so its failure becomes a result here and
        // takes the place of the request's. If it succeeds, the saved error goes back through
        // setLastError, which takes it over from the unique_ptr; if it fails, the unique_ptr
        // deletes the saved error.
        const int32_t told = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
            callback->onRelease(status);
            return 0;
        });
        if (told != 0)
            result = told;
        else
            vor::setLastError(requestError.release());
    }
    traceExit(operation, result);
    return result;
}

// Gives one slot back for good, with no callback. With a balance interval the slot is recorded for
// houseKeeping, and 0 means recorded; without one the library is called at once, and a slot that
// has already left the allocation counts as success.
int32_t RUDResManager::release(Ref<IXrmRes> xrmRes) {
    const char* operation = "RUDResManager::release() : ";
    LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), "Enter " << operation);
    int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        testResource(xrmRes, operation);
        const ACE_CString host = xrmRes->getName();
        LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), "In " << operation << " with hostname '" << host << "'");
        const ACE_CString consumerId = xrmRes->getConsumerId();
        rud_handle* handle = getRudHandle(consumerId);
        if (balanceInterval() != 0) {
            std::shared_lock<std::shared_mutex> guard(m_lock);
            Ref<RUDConsumer> conPtr = findConsumer(m_rudConsumerMap, consumerId, operation);
            // In the next pass this request sets released there, and the count of 0 recorded below
            // then ends the consumer's turn without a re-allocation call.
            conPtr->addReleaseReq(xrmRes, RUDConsumer::RELEASE, nullptr);
            // Neither a replacement nor more slots: the pass asks for none.
            conPtr->setReallocReq(0);
            return 0;
        }
        if (!handle) {
            LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), operation << " Consumer Id='" << consumerId << "' call getRudHandle() failed.");
            raiseUnknown(consumerId, operation);
        }
        // The direct call uses the id carried by the resource, not the one recorded for the
        // consumer, so it does not depend on the consumer still having that allocation.
        const ACE_CString allocId = xrmRes->getAllocationId();
        const int32_t kind = RUDConsumer::RELEASE;
        if (call_rud_release(handle, allocId, RUDConsumer::HostMap{{host, 1}}, kind) == 0) return 0;
        const int32_t error = resmngr::rudErrno();
        const ACE_CString errorText = resmngr::rudErrorText(error);
        if (resmngr::hostLeftTheAllocation(error)) {
            logSlotTakenBack(operation, host, kind, error, errorText);
            return 0;
        }
        logReleaseFailure(operation, host, "' slot='1' flag='", kind, error, errorText);
        raiseReleaseFailed(allocId, errorText);
    });
    traceExit(operation, result);
    return result;
}

// Hands over the resources kept for the consumer and, if terminateNow is set, calls killContainer
// for each. They stay in the list after that, so the caller still receives them.
int32_t RUDResManager::getAllocactedList(const ACE_CString& consumerId, std::vector<Ref<IXrmRes>>& resources,
                                         bool& terminateOldContainers, bool terminateNow) {
    const char* operation = "RUDResManager::getAllocactedList() : ";
    VOR_LOG_ALL(orkRUDResManagerRequestsLogger(), "Enter " << operation << "with parameters consumerId='" << consumerId
                                   << "' terminateNow='" << terminateNow << "'.");
    int32_t result = vor::runGuarded(__FILE__, __LINE__, [&]() -> int32_t {
        Ref<RUDConsumer> conPtr;
        // A failed lookup and a null object are treated alike: the result is 0, there is nothing
        // to terminate, and the list stays as the caller passed it.
        if (getResConsumer(consumerId, conPtr) != 0 || !conPtr) {
            // Not an error of this operation: nothing was kept for the consumer.
            delete vor::takeLastError();
            LOG4CXX_DEBUG(orkRUDResManagerRequestsLogger(), operation << "conPtr is null for consumer " << consumerId);
            terminateOldContainers = false;
            return 0;
        }
        conPtr->takeRecoveredResources(resources, terminateOldContainers);
        if (terminateNow)
            for (const Ref<IXrmRes>& resource : resources) killContainer(resource);
        return 0;
    });
    traceExit(operation, result);
    return result;
}
