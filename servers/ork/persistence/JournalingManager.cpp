/*
 * Calls queued journal objects back on one worker thread, so that those who queue them need not
 * wait for the stores. A request enters its queue under mutex_, the worker wakes in
 * waitForRequests, and a weighted pass leads to processWrite or processDelete, which takes one
 * item and runs its callback with the mutex released. A failed callback sets a flag that makes the
 * worker pause and reset the stores. Nothing is served before startup, and cleanup drains the
 * queues and joins the worker before it touches the stores.
 */
#include "servers/ork/persistence/JournalingManager.h"

#include "common/logging/ErrorLog.h"
#include "servers/ork/persistence/JournalingSwim.h"
#include "base/KeloI18n.h"
#include "servers/ork/persistence/PersistenceErrors.h"
#include "servers/ork/persistence/SystemErrorText.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "servers/ork/persistence/WeightedPass.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

namespace {

VOR_LOGGER_REF(journalingManagerLogger, "ork.paging.JournalingManager")

const int32_t WRITE_PRIORITY = 50;
const int32_t REMOVE_PRIORITY = 100;

// "<name><finished>hr: <result> sev: <1 when negative> code: <low 24 bits>", at DEBUG.
void traceFinished(const std::string& head, int32_t result) {
    if (!log4cxx::Logger::isDebugEnabledFor(journalingManagerLogger())) return;
    std::ostringstream line;
    // An unknown store's 0x890088d4, for example, is logged as hr -1996453676, sev 1 and code
    // 35028.
    line << head << "hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0) << "> code: <" << vor::messageId(result)
         << ">";
    LOG4CXX_DEBUG(journalingManagerLogger(), line.str());
}

// Takes the thread's last error and logs it in the common form at the level.
void journalingManagerLogAndDropLastError(const log4cxx::LevelPtr& level) {
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    if (error) vor::logError(journalingManagerLogger(), level, *error);
}

}  // namespace

JournalingManager::JournalingManager(const std::vector<ACE_CString>& storeNames,
                                     const Ref<IApplicationProfile>& profile)
    : stores_(storeNames, profile, &createJournalingSwim) {
    LOG4CXX_DEBUG(journalingManagerLogger(), "JournalingManager::JournalingManager enter");
    writeQueue_.setPriority(WRITE_PRIORITY);
    writeQueue_.setWeight(1);
    writeQueue_.setProcessor(makeThreadInfo(this, &JournalingManager::processWrite));
    removeQueue_.setPriority(REMOVE_PRIORITY);
    removeQueue_.setWeight(1);
    removeQueue_.setProcessor(makeThreadInfo(this, &JournalingManager::processDelete));
    // The list points at this object's own members, so the pointers are good only while the
    // manager lives.
    queueList_ = {&writeQueue_, &removeQueue_};
    weighted_pass::sortByPriority(queueList_);
    LOG4CXX_DEBUG(journalingManagerLogger(), "JournalingManager::JournalingManager exit");
}

JournalingManager::~JournalingManager() {
    // The worker uses this object: it must be gone before the object is.
    signalShutdown();
    // After a cleanup both calls do nothing, since shutdown_ is already set and workerRunning_ is
    // false again.
    joinWorker();
}

// A result of 0 does not prove that the object will be written: a request dropped during shutdown
// and one refused by the queue also give 0.
int32_t JournalingManager::queueRequest(const Ref<IJournalable>& object, bool atBack) {
    LOG4CXX_DEBUG(journalingManagerLogger(), "JournalingManager::queueRequest enter");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<std::mutex> guard(mutex_);
        // Once cleanup has begun nothing new is written.
        if (shutdown_) return 0;
        addRequest(writeQueue_, object, atBack);
        wakeUp_.notify_all();
        return 0;
    });
    if (result < 0) journalingManagerLogAndDropLastError(log4cxx::Level::getWarn());
    traceFinished("JournalingManager::queueRequest Finished : ", result);
    return result;
}

// Unlike queueRequest this does not test shutdown_, so removals asked for while the worker drains
// its queues are still accepted.
int32_t JournalingManager::requestDelete(const Ref<IJournalable>& object, bool atBack) {
    LOG4CXX_DEBUG(journalingManagerLogger(), "JournalingManager::requestDelete enter");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        std::lock_guard<std::mutex> guard(mutex_);
        addRequest(removeQueue_, object, atBack);
        wakeUp_.notify_all();
        return 0;
    });
    if (result < 0) journalingManagerLogAndDropLastError(log4cxx::Level::getWarn());
    traceFinished("JournalingManager::requestDelete Finished :  ", result);
    return result;
}

// The caller must hold mutex_. The request is counted before it is enqueued and the count is taken
// back when the queue refuses it, so that waitForQueuedWork does not wait for a request nobody
// will handle.
void JournalingManager::addRequest(Queue& queue, const Ref<IJournalable>& object, bool atBack) {
    handled_.queued();
    if (queue.enqueue(object, atBack)) return;
    handled_.finished();
    LOG4CXX_WARN(journalingManagerLogger(), "JournalingManager::addRequest : "
                                   << vor::messageText(persist_message::JOURNAL_REQUEST_REFUSED).c_str());
}

void JournalingManager::init() {
    LOG4CXX_DEBUG(journalingManagerLogger(), "JournalingManager::init enter");
    LOG4CXX_DEBUG(journalingManagerLogger(), "JournalingManager::init exit");
}

int32_t JournalingManager::getSwim(const ACE_CString& storeName, Ref<ISwapImageManager>& store) {
    LOG4CXX_DEBUG(journalingManagerLogger(), "JournalingManager::getSwim enter");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        Ref<ISwapImageManager> found = stores_.find(storeName);
        if (found) {
            // The output is assigned only when the store is found. For an unknown name the
            // caller's reference keeps its old value, so recover, which passes an empty one, goes
            // on without that store.
            store = found;
            return 0;
        }
        // The lambda ends here without a return value, so this call must leave by throwing.
        PersistenceStores::raiseUnknownStore(storeName, journalingManagerLogger(), "JournalingManager::getSwim");
    });
    // The caller gets the code alone.
    if (result < 0) journalingManagerLogAndDropLastError(log4cxx::Level::getWarn());
    traceFinished(std::string("JournalingManager::getSwim Finished Type ") + storeName.c_str() + ":  ", result);
    return result;
}

void JournalingManager::startup() {
    LOG4CXX_DEBUG(journalingManagerLogger(), "JournalingManager::startup enter");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        // A second startup keeps the running worker, because two workers would share the error
        // state that is kept without a lock.
        if (workerRunning_) return 0;
        // The thread must be joinable, since joinWorker waits for it by the id stored here.
        if (ACE_Thread_Manager::instance()->spawn(&JournalingManager::run, this, THR_NEW_LWP | THR_JOINABLE,
                                                  &workerId_) == -1)
            vor::throwError(persist_error::JOURNAL_WORKER_NOT_STARTED, "", VOR_LOCATION,
                            vor::ArgList{systemErrorText(errno)});
        // Set only after a successful spawn, so that joinWorker never waits on an id that was not
        // filled in.
        workerRunning_ = true;
        return 0;
    });
    if (result < 0) {
        journalingManagerLogAndDropLastError(log4cxx::Level::getError());
        return;
    }
    LOG4CXX_INFO(journalingManagerLogger(),
                 "JournalingManager::startup " << vor::messageText(persist_message::JOURNAL_STARTED).c_str());
    LOG4CXX_DEBUG(journalingManagerLogger(), "JournalingManager::startup exit");
}

void JournalingManager::cleanup(bool removeFiles) {
    LOG4CXX_DEBUG(journalingManagerLogger(), "JournalingManager::cleanup enter");
    signalShutdown();
    joinWorker();
    // The stores come last because the worker, while it empties the queues, still runs callbacks
    // that may use them.
    stores_.cleanupAll(removeFiles);
    LOG4CXX_DEBUG(journalingManagerLogger(), "JournalingManager::cleanup exit");
}

void JournalingManager::dump() {
    if (!log4cxx::Logger::isInfoEnabledFor(journalingManagerLogger())) return;
    ACE_CString text = vor::formatMessage(persist_message::JOURNAL_DUMP, toString(writeQueue_.size()),
                                          toString(removeQueue_.size()), shutdown_ ? "1" : "0");
    LOG4CXX_INFO(journalingManagerLogger(), "JournalingManager::dump : " << text.c_str());
}

// The flag is atomic, yet it is set under mutex_: otherwise it could change between the worker's
// test and its wait, and the notification would be lost. Nothing sets it back to false.
void JournalingManager::signalShutdown() {
    std::lock_guard<std::mutex> guard(mutex_);
    if (shutdown_) return;
    shutdown_ = true;
    wakeUp_.notify_all();
}

// Must be called without mutex_ held, as the worker needs that mutex to take the remaining items
// and would otherwise never end.
void JournalingManager::joinWorker() {
    if (!workerRunning_) return;
    ACE_Thread_Manager::instance()->join(workerId_);
    workerRunning_ = false;
}

ACE_THR_FUNC_RETURN JournalingManager::run(void* manager) {
    static_cast<JournalingManager*>(manager)->process();
    return 0;
}

void JournalingManager::process() {
    LOG4CXX_INFO(journalingManagerLogger(), "JournalingManager::process : "
                               << vor::messageText(persist_message::JOURNAL_WORKER_STARTS).c_str());
    // The guard surrounds the whole loop, so an exception that gets this far ends the worker and
    // not just the current pass.
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        std::vector<Queue*> queues;
        for (;;) {
            // Once shutdown_ is set this returns at once even with empty queues, which lets the
            // loop reach its exit test below.
            waitForRequests(queues);
            weighted_pass::run(queues, [this] {
                if (errorPending_) applyErrorDelay();
            });
            bool empty = true;
            for (Queue* queue : queues) empty = empty && queue->isEmpty();
            // At shutdown everything queued is handled first.
            if (shutdown_ && empty) return 0;
        }
    });
    if (result < 0) journalingManagerLogAndDropLastError(log4cxx::Level::getInfo());
    LOG4CXX_INFO(journalingManagerLogger(), "JournalingManager::process : "
                               << vor::messageText(persist_message::JOURNAL_WORKER_ENDS).c_str());
}

void JournalingManager::waitForRequests(std::vector<Queue*>& queues) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queues = copyQueueList();
        bool available = false;
        for (Queue* queue : queues) available = available || !queue->isEmpty();
        // A shutdown asked for before this worker began to wait would never wake it.
        if (!available && !shutdown_) {
            LOG4CXX_TRACE(journalingManagerLogger(), "JournalingManager::waitForRequests - no requests. Waiting.");
            // Waiting releases mutex_, so requests can be queued meanwhile. After a wake-up
            // available still holds the value from before the wait; the next round works it out
            // again, and a spurious wake-up simply waits once more.
            wakeUp_.wait(lock);
        }
        if (shutdown_ || available) return;
    }
}

std::vector<JournalingManager::Queue*> JournalingManager::copyQueueList() {
    // waitForRequests calls this with mutex_ held, so code that needs both locks must take mutex_
    // first.
    std::shared_lock<std::shared_mutex> guard(queueListLock_);
    return queueList_;
}

bool JournalingManager::removeNext(Queue& queue, Ref<IJournalable>& object) {
    std::lock_guard<std::mutex> guard(mutex_);
    // An empty queue is a normal outcome: the process method returns without a callback and
    // nothing is counted as served.
    if (!queue.dequeue(object)) {
        LOG4CXX_TRACE(journalingManagerLogger(), "JournalingManager::removeNext - nothing was dequeued");
        return false;
    }
    queue.countServed();
    return true;
}

void JournalingManager::processWrite() {
    Ref<IJournalable> object;
    if (!removeNext(writeQueue_, object)) return;
    // The callback gets this manager and runs without mutex_, so it may queue further requests;
    // with that non-recursive mutex held, doing so would deadlock.
    const int32_t result = object->onJournal(this, this);
    // A failed write counts as handled too, and this code does not put it back. An object that
    // wants another try must queue itself again.
    handled_.finished();
    if (result < 0)
        noteFailure(result);
    else
        stores_.requestSucceeded();
}

// Works as processWrite does and shares its error state, so a failed removal also delays the write
// that follows it.
void JournalingManager::processDelete() {
    Ref<IJournalable> object;
    if (!removeNext(removeQueue_, object)) return;
    const int32_t result = object->onRemoveJournal(this, this);
    handled_.finished();
    if (result < 0)
        noteFailure(result);
    else
        stores_.requestSucceeded();
}

// Depends on every counted request being finished exactly once, by addRequest on refusal or by the
// process methods after the callback.
bool JournalingManager::waitForQueuedWork(std::chrono::milliseconds bound) {
    return handled_.waitForEarlier(bound);
}

void JournalingManager::noteFailure(int32_t result) {
    // A record that could not be written or removed is stale after a
    // restart: say so before the error is dropped.
    stores_.logRequestFailure(journalingManagerLogger(), failurePace_, result, "JournalingManager::process : a journal request failed with code ");
    errorPending_ = true;
    // Only the latest code is kept; retryDelay uses it to choose how long to wait.
    lastErrorCode_ = result;
}

void JournalingManager::applyErrorDelay() {
    std::string text;
    const std::chrono::milliseconds delay = stores_.retryDelay(lastErrorCode_, "journaling", text);
    LOG4CXX_DEBUG(journalingManagerLogger(), "JournalingManager::process : " << text);
    // Sleeps without mutex_, so callers can go on queueing. A shutdown does not cut the sleep
    // short, and cleanup waits until it is over.
    std::this_thread::sleep_for(delay);
    // Cleared so that one failure costs one delay; the next callback that fails sets it again.
    errorPending_ = false;
    stores_.resetAll(journalingManagerLogger());
}

Ref<IJERequestAcceptor> createJournalingManager(const std::vector<ACE_CString>& storeNames,
                                                const Ref<IApplicationProfile>& profile) {
    // The new manager has no worker yet, so requests queued before startup stay in their queues
    // until it runs.
    return new JournalingManager(storeNames, profile);
}
