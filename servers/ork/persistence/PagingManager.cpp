/*
 * Queues paging requests from callers and serves them on one worker thread. A request is put in
 * its queue and the wake-up event is signalled; the worker then runs a weighted pass in which each
 * item is called back with the manager and does its own work on the stores. Failures are noted
 * during the pass and answered with a delay and a reset of the stores. Boundary events only record
 * a wanted mode, which the worker applies between passes, so the pass list is never re-sorted
 * while it is being walked. Stopping sets a flag, wakes the worker and joins it before the stores
 * are cleaned up.
 */
#include "servers/ork/persistence/PagingManager.h"

#include "servers/ork/boundary/BoundaryManager.h"
#include "common/logging/ErrorLog.h"
#include "base/KeloI18n.h"
#include "servers/ork/persistence/PersistenceErrors.h"
#include "servers/ork/persistence/SwapImageManager.h"
#include "servers/ork/persistence/SystemErrorText.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "servers/ork/persistence/WeightedPass.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <malloc.h>
#include <memory>
#include <sstream>
#include <thread>

namespace {

VOR_LOGGER_REF(pagingManagerLogger, "ork.paging.PagingManager")

const char* const AVAILABLE_MEMORY = "AvailableMemory";
const char* const AVAILABLE_ADDRESS_SPACE = "AvailableVirtualAddressSpace";
// These index the queue and label arrays in setPagingBehaviour and are passed to the
// configuration, so their order and the arrays' order must agree.
const int32_t READ = 0, WRITE = 1, REMOVE = 2;

// Takes the error off the last-error slot, so it is logged once and a later failure cannot be
// mistaken for it. Without a stored error nothing is logged.
void pagingManagerLogAndDropLastError(const log4cxx::LevelPtr& level) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(pagingManagerLogger(), level, *error);
}

// Call it directly after the failed event call: the text comes from errno, which any other system
// call may change.
[[noreturn]] void raiseEventFailure() {
    vor::throwError(persist_error::WAKEUP_EVENT_FAILED, "", VOR_LOCATION, vor::ArgList{systemErrorText(errno)});
}

void trace(const std::string& text) { LOG4CXX_DEBUG(pagingManagerLogger(), text); }

}  // namespace

PagingManager::PagingManager(const std::vector<ACE_CString>& storeNames, const Ref<IApplicationProfile>& profile)
    : stores_(storeNames, profile, &createSwapImageManager) {
    trace("PagingManager::PagingManager enter");
    readQueue_.setProcessor(makeThreadInfo(this, &PagingManager::processRead));
    writeQueue_.setProcessor(makeThreadInfo(this, &PagingManager::processWrite));
    deleteQueue_.setProcessor(makeThreadInfo(this, &PagingManager::processDelete));
    // The pass list must be filled before setPagingBehaviour, which sorts it.
    passList_ = {&readQueue_, &writeQueue_, &deleteQueue_};
    modeTable_[AVAILABLE_MEMORY] = NORMAL;
    modeTable_[AVAILABLE_ADDRESS_SPACE] = NORMAL;
    // Applies the first priorities: the current mode starts at 3, which differs from NORMAL, so
    // this call is not taken as no change.
    setPagingBehaviour();
    // Comes last because an event may arrive as soon as the handler is registered, and it needs
    // the mode table.
    registerForEvents();
    trace("PagingManager::PagingManager exit");
}

void PagingManager::registerForEvents() {
    const std::vector<ACE_CString> elements = {AVAILABLE_MEMORY, AVAILABLE_ADDRESS_SPACE};
    // Clears an older error, so that one found after a refusal belongs to this registration.
    vor::setLastError(nullptr);
    if (boundaryManager::BoundaryManager::instance()->registerEventHandler(this, elements, registrationHandle_) >= 0)
        return;
    // The manager works without the events, in its present mode.
    registrationHandle_ = 0;
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error)
        vor::logError(pagingManagerLogger(), log4cxx::Level::getWarn(), *error);
    else
        LOG4CXX_WARN(pagingManagerLogger(), "PagingManager::PagingManager : the boundary manager refused the event handler.");
}

PagingManager::~PagingManager() {
    // The worker uses this object: it must be gone before the object is.
    shutdown();
    // After cleanup both calls do nothing: the shutdown flag is already set and no worker is
    // marked as running.
    joinWorker();
}

int32_t PagingManager::requestRead(const Ref<IPagable>& item, int64_t& requestId, bool atBack) {
    return addRequest(readQueue_, item, requestId, atBack);
}

int32_t PagingManager::requestWrite(const Ref<IPagable>& item, int64_t& requestId, bool atBack) {
    return addRequest(writeQueue_, item, requestId, atBack);
}

int32_t PagingManager::requestDelete(const Ref<IPagable>& item, int64_t& requestId, bool atBack) {
    return addRequest(deleteQueue_, item, requestId, atBack);
}

// Shared by the three request methods. A refused item is not a failure of the call: the result is
// 0 in both cases, and only the request id tells them apart, 0 for accepted and -1 for refused.
int32_t PagingManager::addRequest(Queue& queue, const Ref<IPagable>& item, int64_t& requestId, bool atBack) {
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (queue.enqueue(item, atBack)) {
            requestId = 0;
        } else {
            LOG4CXX_WARN(pagingManagerLogger(), "PagingManager::addRequest : "
                                       << vor::messageText(persist_message::PAGING_REQUEST_REFUSED).c_str());
            requestId = -1;
        }
        // The signal must follow the enqueue. Sent first, it could be reset by the worker while
        // the queue is still empty, and the worker would sleep with the item waiting.
        signalWakeUp();
        return 0;
    });
    if (result < 0) pagingManagerLogAndDropLastError(log4cxx::Level::getWarn());
    return result;
}

int32_t PagingManager::cancelRequest(int64_t) {
    LOG4CXX_WARN(pagingManagerLogger(), "PagingManager::cancelRequest()" << " : not implemented");
    return 0;
}

int32_t PagingManager::preValidatePagingRequest(const ACE_CString& storeName, uint32_t size, bool& fits) {
    // Set before the lookup, so an unknown store also leaves the answer at false.
    fits = false;
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        const ConfigurationManager* configuration = stores_.configuration(storeName);
        if (!configuration)
            PersistenceStores::raiseUnknownStore(storeName, pagingManagerLogger(), "PagingManager::preValidatePagingRequest");
        // Compares with the space the configuration allows, not with what is free in the store
        // now, so a request that fits here can still fail later for lack of room.
        fits = size <= configuration->getTotalUsableDiskSpace();
        return 0;
    });
    if (result < 0) pagingManagerLogAndDropLastError(log4cxx::Level::getWarn());
    return result;
}

void PagingManager::init() {
    trace("PagingManager::init enter");
    trace("PagingManager::init exit");
}

int32_t PagingManager::getSwim(const ACE_CString& storeName, Ref<ISwapImageManager>& store) {
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<ISwapImageManager> found = stores_.find(storeName);
        // Throws, so the assignment below is reached only with a store that was found.
        if (!found) PersistenceStores::raiseUnknownStore(storeName, pagingManagerLogger(), "PagingManager::getSwim");
        store = found;
        return 0;
    });
    if (result < 0) pagingManagerLogAndDropLastError(log4cxx::Level::getWarn());
    return result;
}

void PagingManager::recover(const ACE_CString& storeName, const std::vector<uint64_t>& handles) {
    trace("PagingManager::recover enter");
    Ref<ISwapImageManager> store;
    // The lookup has logged its error already; the owner learns which store.
    if (getSwim(storeName, store) < 0)
        vor::throwError(persist_error::STORE_NOT_FOUND, "", VOR_LOCATION, vor::ArgList{storeName});
    if (store->recover(handles) < 0) pagingManagerLogAndDropLastError(log4cxx::Level::getWarn());
    trace("PagingManager::recover exit");
}

int32_t PagingManager::startup() {
    trace("PagingManager::startup enter");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        // A second call while the worker is marked as running starts no other thread and still
        // returns 0.
        if (workerRunning_) return 0;
        // The thread must be joinable because joinWorker waits for it. It gets a plain pointer
        // that keeps no reference, so the manager has to outlive it; the destructor's join sees to
        // that.
        if (ACE_Thread_Manager::instance()->spawn(&PagingManager::run, this, THR_NEW_LWP | THR_JOINABLE,
                                                  &workerId_) == -1)
            vor::throwError(persist_error::PAGING_WORKER_NOT_STARTED, "", VOR_LOCATION,
                            vor::ArgList{systemErrorText(errno)});
        // Set only after a successful spawn, so joinWorker never waits on an id that was not
        // filled in.
        workerRunning_ = true;
        return 0;
    });
    if (result < 0) {
        pagingManagerLogAndDropLastError(log4cxx::Level::getError());
        return result;
    }
    LOG4CXX_INFO(pagingManagerLogger(), "PagingManager::startup :" << vor::messageText(persist_message::PAGING_STARTED).c_str());
    return 0;
}

int32_t PagingManager::shutdown() {
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        // The flag is set before the signal: a worker woken first could reset the event, see no
        // shutdown and sleep again. Nothing clears the flag, so a manager that was shut down
        // cannot serve requests again.
        if (shutdown_.exchange(true)) return 0;
        signalWakeUp();
        return 0;
    });
    if (result < 0) pagingManagerLogAndDropLastError(log4cxx::Level::getWarn());
    return result;
}

void PagingManager::cleanup(bool removeFiles) {
    trace("PagingManager::cleanup enter");
    shutdown();
    // The worker's requests use the stores, so it must have ended before they are cleaned up.
    joinWorker();
    stores_.cleanupAll(removeFiles);
    // The boundary manager holds the manager while it is registered: a
    // manager that has stopped neither needs events nor may be kept alive.
    if (registrationHandle_ != 0) {
        boundaryManager::BoundaryManager::instance()->unregister(registrationHandle_);
        registrationHandle_ = 0;
    }
    trace("PagingManager::cleanup exit");
}

// Blocks until the worker has left its loop, including a running request or error delay. The
// running mark has no lock: startup, cleanup and destruction must not overlap.
void PagingManager::joinWorker() {
    if (!workerRunning_) return;
    ACE_Thread_Manager::instance()->join(workerId_);
    workerRunning_ = false;
}

void PagingManager::dump() {
    // Skips the queue sizes and the formatting when the line would not be written.
    if (!log4cxx::Logger::isInfoEnabledFor(pagingManagerLogger())) return;
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        ACE_CString text = vor::formatMessage(persist_message::PAGING_DUMP, toString(readQueue_.size()),
                                              toString(writeQueue_.size()), toString(deleteQueue_.size()),
                                              shutdown_ ? "1" : "0");
        LOG4CXX_INFO(pagingManagerLogger(), "PagingManager::dump : " << text.c_str());
        return 0;
    });
    if (result < 0) pagingManagerLogAndDropLastError(log4cxx::Level::getInfo());
}

void PagingManager::signalWakeUp() {
    if (wakeUp_.signal() == -1) raiseEventFailure();
}

ACE_THR_FUNC_RETURN PagingManager::run(void* manager) {
    static_cast<PagingManager*>(manager)->process();
    return 0;
}

void PagingManager::process() {
    LOG4CXX_INFO(pagingManagerLogger(),
                 "PagingManager::process : " << vor::messageText(persist_message::PAGING_WORKER_STARTS).c_str());
    // An exception out of the wait, the pass or the mode change leaves the loop and ends the
    // worker. Failed requests do not come this way; they are returned as negative results and
    // noted.
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        while (!shutdown_) {
            waitForRequests();
            // Woken for shutdown, the worker must not begin another pass, even with requests
            // queued.
            if (shutdown_) break;
            // The processors only note a failure; the delay and the store reset happen in this
            // callback, within the pass.
            weighted_pass::run(passList_, [this] {
                if (errorFlag_) applyErrorDelay();
            });
            setPagingBehaviour();
        }
        return 0;
    });
    if (result < 0) pagingManagerLogAndDropLastError(log4cxx::Level::getInfo());
    LOG4CXX_INFO(pagingManagerLogger(),
                 "PagingManager::process : " << vor::messageText(persist_message::PAGING_WORKER_ENDS).c_str());
}

// Returns when a queue has an item or shutdown is asked. After a large burst it waits with a time
// limit, so that quiet periods can be used to trim the heap; otherwise it sleeps until signalled.
void PagingManager::waitForRequests() {
    for (;;) {
        for (Queue* queue : passList_)
            if (!queue->isEmpty()) return;
        // The event stays signalled from a request until it is reset here, and
        // the queues are looked at again after every reset: nothing is missed.
        if (servedSinceTrim_ >= SERVED_WORTH_RETURNING) {
            servedSinceTrim_ = 0;
            quietBeforeReturn_ = 1;
        }
        if (quietBeforeReturn_ > 0) {
            const ACE_Time_Value quiet(quietBeforeReturn_);
            // The 0 makes the time relative to now. A timeout is reported as -1 with ETIME and is
            // the expected quiet period, not an error.
            if (wakeUp_.wait(&quiet, 0) == -1) {
                if (errno != ETIME) raiseEventFailure();
                returnFreedMemory();
                continue;
            }
        } else if (wakeUp_.wait() == -1) {
            raiseEventFailure();
        }
        if (wakeUp_.reset() == -1) raiseEventFailure();
        // Checked after the reset, because the reset may have cleared the very signal that
        // shutdown sent.
        if (shutdown_) return;
    }
}

void PagingManager::returnFreedMemory() {
    // Replies and messages of the burst may still be on their way out: the
    // heap is handed back again after longer quiets, up to 21 s after the
    // last request.
    quietBeforeReturn_ = quietBeforeReturn_ < 16 ? quietBeforeReturn_ * 4 : 0;
    malloc_trim(0);
}

// Takes one item and counts it for the queue and for the heap trim. An empty queue gives false and
// counts nothing.
bool PagingManager::removeNext(Queue& queue, Ref<IPagable>& item) {
    if (!queue.dequeue(item)) {
        LOG4CXX_TRACE(pagingManagerLogger(), "PagingManager::removeNext - nothing was dequeued");
        return false;
    }
    queue.countServed();
    ++servedSinceTrim_;
    return true;
}

// The local reference keeps the item alive during its callback. The item does the reading itself
// and gets the manager to reach its store. A failed item is not queued again here.
void PagingManager::processRead() {
    Ref<IPagable> item;
    if (!removeNext(readQueue_, item)) return;
    const int32_t result = item->onRetrievePage(this);
    if (result < 0)
        noteFailure(result);
    else
        stores_.requestSucceeded();
}

// Works as processRead does, with the item writing its page.
void PagingManager::processWrite() {
    Ref<IPagable> item;
    if (!removeNext(writeQueue_, item)) return;
    const int32_t result = item->onPage(this);
    if (result < 0)
        noteFailure(result);
    else
        stores_.requestSucceeded();
}

// Works as processRead does, with the item removing its page.
void PagingManager::processDelete() {
    Ref<IPagable> item;
    if (!removeNext(deleteQueue_, item)) return;
    const int32_t result = item->onRemovePage(this);
    if (result < 0)
        noteFailure(result);
    else
        stores_.requestSucceeded();
}

void PagingManager::noteFailure(int32_t result) {
    // Nobody else learns that a page could not be written, read or removed.
    stores_.logRequestFailure(pagingManagerLogger(), failurePace_, result, "PagingManager::process : a paging request failed with code ");
    errorFlag_ = true;
    // The code is kept because applyErrorDelay derives the length of the wait from it.
    lastErrorCode_ = result;
}

void PagingManager::applyErrorDelay() {
    std::string text;
    const std::chrono::milliseconds delay = stores_.retryDelay(lastErrorCode_, "paging", text);
    trace("PagingManager::process" + text);
    // Holds up the whole worker: no queue is served meanwhile, and a wake-up or shutdown does not
    // cut the sleep short.
    std::this_thread::sleep_for(delay);
    errorFlag_ = false;
    // The stores are reset after the delay, before the worker takes further requests.
    stores_.resetAll(pagingManagerLogger());
}

int32_t PagingManager::onSignalShutdown(boundaryManager::IBoundaryManager*) {
    trace("PagingManager::onSignalShutdown enter");
    return 0;
}

int32_t PagingManager::onConfigUpdated(boundaryManager::IBoundaryManager*) {
    trace("PagingManager::onConfigUpdated enter");
    return 0;
}

// Runs on the caller's thread and only records the wanted mode. It does not wake the worker, so an
// idle one still serves its next pass with the old priorities. Without an element the name stays
// empty and no mode changes.
int32_t PagingManager::onEventTriggered(int32_t level, boundaryManager::IBoundaryElement* element) {
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        ACE_CString name;
        if (element) {
            const int32_t named = element->getName(name);
            if (named < 0) return named;
        }
        updatePagingMode(level, name);
        return 0;
    });
    if (result < 0) pagingManagerLogAndDropLastError(log4cxx::Level::getWarn());
    return result;
}

void PagingManager::setPagingBehaviour() {
    // Events change the wanted mode under the same lock, so one mode is used throughout this call.
    std::lock_guard<std::recursive_mutex> guard(modeLock_);
    std::ostringstream text;
    text << "PagingManager::setPagingBehaviour";
    if (wantedMode_ == currentMode_) {
        text << " exit.  No change in behaviour. Current mode " << currentMode_ << " is the same as new mode "
             << wantedMode_;
        trace(text.str());
        return;
    }
    text << " Current mode is : " << currentMode_ << ". New mode will be : " << wantedMode_;
    trace(text.str());
    // Keeps the mode within 0 to 2 before the configuration is asked for its priorities.
    if (wantedMode_ > FASTEST)
        vor::throwError(persist_error::PAGING_MODE_OUT_OF_RANGE, "", VOR_LOCATION,
                        vor::ArgList{toString(wantedMode_), "3"});
    const ConfigurationManager* configuration = stores_.firstConfiguration();
    if (!configuration) {
        trace("PagingManager::setPagingBehaviour exit, did not change priority");
        return;
    }
    Queue* queues[] = {&readQueue_, &writeQueue_, &deleteQueue_};
    const char* labels[] = {" READ priority: ", " WRITE priority: ", " DELETE priority: "};
    for (int32_t operation : {READ, WRITE, REMOVE}) {
        const int32_t priority = configuration->getPriority(wantedMode_, operation);
        queues[operation]->setPriority(priority);
        // One setting serves twice: as priority it orders the queues in the pass, as weight it
        // belongs to the queue's share.
        queues[operation]->setWeight(priority);
        trace(std::string("PagingManager::setPagingBehaviour") + labels[operation] + std::to_string(priority));
    }
    // The worker reads this list without the lock. That holds because only the constructor, before
    // the worker exists, and the worker itself come here.
    weighted_pass::sortByPriority(passList_);
    // Set last, so a throw or the return without a configuration leaves the modes different and
    // the next call tries again.
    currentMode_ = wantedMode_;
}

// Each boundary element keeps its own mode in the table, and the highest one is wanted. Memory at
// level 4 gives 2 and address space at level 2 gives 1, so 2 is wanted; when memory falls back to
// level 1, the address space still holds the mode at 1.
void PagingManager::updatePagingMode(int32_t level, const ACE_CString& elementName) {
    std::lock_guard<std::recursive_mutex> guard(modeLock_);
    const std::string name(elementName.c_str());
    if (name != AVAILABLE_MEMORY && name != AVAILABLE_ADDRESS_SPACE) {
        trace("PagingManager::updatePagingMode exit.  Boundry Event: <" + name + "> not implemented");
        return;
    }
    trace("PagingManager::updatePagingMode Received Boundry Event: <" + name + "> with level <" +
          std::to_string(level) + ">");
    int32_t mode;
    if (level == 1)
        mode = NORMAL;
    else if (level == 2)
        mode = FAST;
    else if (level >= 3 && level <= 5)
        mode = FASTEST;
    else {
        trace("PagingManager::updatePagingMode Boundry Event: <" + name + "> not implemented");
        // An unknown level keeps the mode this element asked for last.
        return;
    }
    modeTable_[name] = mode;
    // Starting again from NORMAL lets the wanted mode fall as well as rise.
    wantedMode_ = NORMAL;
    for (const auto& entry : modeTable_) wantedMode_ = std::max(wantedMode_, entry.second);
}

// The new manager accepts requests at once, but they wait in their queues until startup has
// started the worker.
Ref<IPERequestAcceptor> createPagingManager(const std::vector<ACE_CString>& storeNames,
                                            const Ref<IApplicationProfile>& profile) {
    return new PagingManager(storeNames, profile);
}

