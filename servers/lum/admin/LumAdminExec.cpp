/*
 * Runs each administration command through its steps on the caller's thread, parks it until the
 * session managers it asked have replied, and then passes it to the workers' queue for its answer.
 * executeCommand enters the item into the waiting map; handleAppInfoResp, orkTimedOut and
 * expireWaiting lead it out again, and each such move is made under execLock_. Failures are raised
 * inside VOR_GUARDED blocks and come out as negative results, with the error object then fetched
 * through takeLastError.
 */
#include "servers/lum/admin/LumAdminExec.h"

#include "interfaces/adminsoap/AdminSoap.h"
#include "servers/lum/admin/LumAdminTaskData.h"
#include "servers/lum/admin/LumAdminTaskHandler.h"
#include "servers/lum/support/LumErrors.h"
#include "common/sync/PeriodicManager.h"
#include "common/sync/ThreadInfo.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/Guard_T.h>
#include <ace/Message_Block.h>
#include <ace/Object_Manager.h>
#include <ace/Unbounded_Set.h>
#include <log4cxx/logger.h>

#include <memory>

namespace {
VOR_LOGGER(lumAdminExecLogger, "lum.adminManager.LumAdminExec")

const size_t WAITING_BUCKETS = 1024;
// How often the waiting requests are looked at for their time-out.
const ACE_Time_Value EXPIRY_PASS(1);

// A step that returned a negative code: raise the thread's last error.
void check(int32_t result) {
    // Turning a negative code into a raised error lets executeCommand list its steps in a row: the
    // first one that fails skips the rest.
    if (result < 0) vor::rethrowError(vor::takeLastError());
}

// The caller owns the returned object; both callers hold it in a unique_ptr and lend it to the
// commands.
IVorErrorInfo* newTimeoutError() {
    return new VorErrorInfo(lum::ORK_REQUEST_TIMED_OUT, VOR_LOCATION, "", "", vor::ArgList());
}
}  // namespace

LumAdminExec* LumAdminExec::instance() { return LumAdminExecSingleton::instance(); }

// The bucket count sizes the hash table and is no limit on how many requests may wait.
LumAdminExec::LumAdminExec() : waiting_(WAITING_BUCKETS) {}

LumAdminExec::~LumAdminExec() {
    // At the process's end the timer service may have gone before this one:
    // asking for it then would make a new one, timer thread and all. Its own
    // end disposed of the timer.
    if (!ACE_Object_Manager::shutting_down()) stopExpiry();
}

void LumAdminExec::stopExpiry() {
    // A negative id means no timer is registered, so a second call, such as the destructor's after
    // an explicit stop, does nothing.
    if (expiryTimer_ < 0) return;
    PeriodicManagerSingleton::instance()->unregisterMethod(expiryTimer_);
    expiryTimer_ = -1;
}

void LumAdminExec::init(IConfig* config, ISecurity* security, IOrkManager* orkManager,
                        LumAdminTaskHandler* workers, int32_t requestTimeout) {
    config_ = config;
    security_ = security;
    orkManager_ = orkManager;
    workers_ = workers;
    requestTimeout_ = requestTimeout;
    // The id check keeps a repeated init from registering a second pass.
    if (requestTimeout_ > 0 && expiryTimer_ < 0)
        expiryTimer_ = PeriodicManagerSingleton::instance()->registerMethod(
            makeThreadInfo(this, &LumAdminExec::expireWaiting), EXPIRY_PASS);
}

AdminManagers LumAdminExec::managers() const {
    AdminManagers managers;
    managers.config = config_;
    managers.security = security_;
    managers.orkManager = orkManager_;
    managers.connectionLoop = workers_ ? workers_->connectionLoop() : nullptr;
    return managers;
}

// The item and the command are made first, so every failing step ends in the same place: the
// command writes its fault on the context, is audited, and the item is deleted. On success the
// item belongs to the waiting map or to a worker, and SOAP_OK means only that the answer will
// follow.
int LumAdminExec::executeCommand(Ref<IAdminCommand> command, struct soap* context) {
    LumAdminTaskData* item = new LumAdminTaskData(command);
    const ACE_CString clientId = item->clientId;
    bool handedOver = false;
    const int32_t result = VOR_GUARDED([&]() -> int32_t {
        check(command->readRequest(context));
        ACE_CString userName;
        check(command->authenticate(userName));
        check(command->checkPermission());
        check(command->execute(clientId));
        // Held from before the item is entered until pending answers have been checked. A session
        // manager's answer arriving on another thread blocks in handleAppInfoResp meanwhile, so it
        // cannot complete and queue the item while callOrk is still sending.
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(execLock_);
        if (requestTimeout_ > 0) item->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(requestTimeout_);
        // The item must be in the map before callOrk, or a quick answer would find no one waiting
        // and be discarded.
        check(addTaskDataToWaitQueue(item));
        handedOver = true;
        command->callOrk(clientId);
        // A command that asked no session manager has no answer coming that would queue it, so it
        // is queued here.
        if (!command->hasPending()) {
            removeFromWaitQueue(clientId);
            // The map entry is gone already, so a failure of addTask needs no second removal
            // below.
            handedOver = false;
            addTask(item);
            handedOver = true;
        }
        return 0;
    });
    if (result >= 0) return SOAP_OK;
    if (handedOver) {
        // callOrk or hasPending raised after the item was entered: it goes.
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(execLock_);
        removeFromWaitQueue(clientId);
    }
    std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
    command->sendError(context, error.get(), true);
    command->audit();
    delete item;
    return SOAP_FAULT;
}

int32_t LumAdminExec::addTaskDataToWaitQueue(LumAdminTaskData* item) {
    const char* scope = "LumAdminExec::addTaskDataToWaitQueue()";
    LOG4CXX_DEBUG(lumAdminExecLogger(), scope << ": " << " Entered: for client Id " << item->clientId.c_str());
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(waiting_.mutex());
    if (!guard.locked()) return -1;
    if (waiting_.bind(item->clientId, item) == -1) {
        LOG4CXX_WARN(lumAdminExecLogger(), scope << ": " << "Internal error: Failed to put into the waiting queue from clientId "
                                     << item->clientId.c_str());
        vor::throwError(lum::ADMIN_QUEUE_FAILED, "", VOR_LOCATION, {item->clientId});
    }
    LOG4CXX_DEBUG(lumAdminExecLogger(), "LumAdminExec::addTaskDataToWaitQueue: delay the response for client "
                                << item->clientId.c_str());
    return 0;
}

void LumAdminExec::addTask(LumAdminTaskData* item) {
    const char* scope = "LumAdminExec::addTask()";
    // Once queued the item is the worker's, which may answer and delete it at once.
    const ACE_CString clientId = item->clientId;
    ACE_Message_Block* block = item->toBlock();
    // Without a worker pool the request fails just as it does when the queue refuses the block; a
    // refused block is still this method's to release.
    if (!workers_ || workers_->putq(block) == -1) {
        block->release();
        LOG4CXX_WARN(lumAdminExecLogger(), scope << ": " << "Internal error: Failed to put into the processing queue from clientId "
                                     << clientId.c_str());
        vor::throwError(lum::ADMIN_QUEUE_FAILED, "", VOR_LOCATION, {clientId});
    }
    LOG4CXX_LOG(lumAdminExecLogger(), log4cxx::Level::getAll(), scope << ": " << "add a ready task into queue from client "
                                                          << clientId.c_str());
}

// Removing an id that is not in the map changes nothing, as the result of unbind is ignored. The
// item itself is not deleted here: the caller goes on to queue or delete it.
void LumAdminExec::removeFromWaitQueue(const ACE_CString& clientId) {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(waiting_.mutex());
    waiting_.unbind(clientId);
}

int32_t LumAdminExec::handleAppInfoResp(const ACE_CString& clientId, const ACE_CString& orkId, int32_t count,
                                        const void* answer, const IVorErrorInfo* error) {
    return VOR_GUARDED([&]() -> int32_t {
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(execLock_);
        LumAdminTaskData* item = nullptr;
        {
            ACE_Guard<ACE_Recursive_Thread_Mutex> mapGuard(waiting_.mutex());
            if (waiting_.find(clientId, item) == -1) item = nullptr;
        }
        // An answer may come after its request was expired or completed; that is normal and counts
        // as success.
        if (!item || !item->command) {
            LOG4CXX_DEBUG(lumAdminExecLogger(), "LumAdminViewAppCommand::handleAppInfoResp: discard the ork response for client "
                                        << clientId.c_str());
            return 0;
        }
        // This reference keeps the command alive until the method returns, even if a worker
        // deletes the item as soon as it is queued.
        Ref<IAdminCommand> command = item->command;
        // The command hears of an answer only if it was still waiting for that session manager.
        // With A and B pending, A's answer leaves B and the item stays; B's failure then empties
        // the set and the item is queued.
        if (command->removePending(orkId)) {
            if (!error)
                command->onOkResp(clientId, orkId, count, answer);
            else
                command->onFailResp(clientId, orkId, error);
        }
        if (!command->hasPending()) {
            removeFromWaitQueue(clientId);
            // The clientId argument may be the item's own field, as orkTimedOut passes it, so it
            // must not be read after this call.
            addTask(item);
        }
        return 0;
    });
}

void LumAdminExec::waitingItems(ACE_Unbounded_Set<LumAdminTaskData*>& items) {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(waiting_.mutex());
    for (WaitingMap::iterator entry = waiting_.begin(); entry != waiting_.end(); ++entry)
        items.insert((*entry).int_id_);
}

void LumAdminExec::orkTimedOut(const ACE_CString& orkId) {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(execLock_);
    std::unique_ptr<IVorErrorInfo> error(newTimeoutError());
    ACE_Unbounded_Set<LumAdminTaskData*> items;
    // Working on a copy matters because handleAppInfoResp removes entries from the map, which
    // would upset an iteration over it.
    waitingItems(items);
    for (LumAdminTaskData* item : items) {
        // Each waiting command is offered the failure, and those not waiting for this session
        // manager ignore it. An error from one command is dropped so that the others still get
        // theirs.
        if (handleAppInfoResp(item->clientId, orkId, 0, nullptr, error.get()) < 0) delete vor::takeLastError();
    }
}

void LumAdminExec::expireWaiting() {
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(execLock_);
    const auto now = std::chrono::steady_clock::now();
    ACE_Unbounded_Set<LumAdminTaskData*> items;
    waitingItems(items);
    std::unique_ptr<IVorErrorInfo> error;
    for (LumAdminTaskData* item : items) {
        // A zero deadline marks a request without a time limit. With a limit of 30 seconds, a
        // request entered at second 100 is passed over at 129 and given up by the first pass at or
        // after 130.
        if (!item->command || item->deadline == std::chrono::steady_clock::time_point{} || item->deadline > now)
            continue;
        // Built only when a request has really expired, then shared by all those that expire in
        // the same pass.
        if (!error) error.reset(newTimeoutError());
        LOG4CXX_WARN(lumAdminExecLogger(), "LumAdminExec::expireWaiting()" << ": " << "no answer from the session managers for client "
                                                               << item->clientId.c_str() << "; the request is failed");
        // The session managers it waits for are the command's to know: it
        // is told once, with no session-manager id, and answered at once.
        removeFromWaitQueue(item->clientId);
        item->command->onFailResp(item->clientId, "", error.get());
        const int32_t queued = VOR_GUARDED([&]() -> int32_t {
            addTask(item);
            return 0;
        });
        if (queued < 0) {
            delete vor::takeLastError();
            delete item;
        }
    }
}
