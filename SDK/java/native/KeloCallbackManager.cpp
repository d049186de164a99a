#include "SDK/java/native/KeloCallbackManager.h"

#include <map>
#include <new>
#include <system_error>

namespace kelojni {

namespace {

const char KELO_CALLBACK_MANAGER_MODULE[] = "KeloCallbackManager";

// Both outlive the process's static destructors: Java's worker threads are daemons that
// may still ask for their manager while the process exits.
std::recursive_mutex& registryLock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

std::map<std::string, KeloCallbackManager*>& registry() {
    static auto* managers = new std::map<std::string, KeloCallbackManager*>;
    return *managers;
}

[[noreturn]] void raiseSynchronization(const std::string& what, int line) {
    raiseCatalogueError(E_SYNCHRONIZATION, {what}, "Unexpected syncrhonization error", KELO_CALLBACK_MANAGER_MODULE, line);
}

}  // namespace

KeloCallbackManager* KeloCallbackManager::getInstance(const std::string& typeName) {
    std::lock_guard<std::recursive_mutex> guard(registryLock());
    KeloCallbackManager*& manager = registry()[typeName];
    if (!manager) manager = new KeloCallbackManager;
    return manager;
}

// Never reached while registered; the events in the queue belong to their posters.
KeloCallbackManager::~KeloCallbackManager() = default;

void KeloCallbackManager::create(uint32_t threadCount) {
    if (created) return;
    std::lock_guard<std::recursive_mutex> guard(createLock);
    if (created) return;
    const uint32_t made = threadCount == 0 ? 1 : threadCount;
    std::vector<std::unique_ptr<KeloCallbackThreadSyncObj>> objects;
    try {
        objects.reserve(made);
        for (uint32_t i = 0; i < made; ++i) {
            objects.emplace_back(new KeloCallbackThreadSyncObj);
            objects.back()->init();
        }
    } catch (const std::bad_alloc&) {
        raiseSynchronization("no memory for " + std::to_string(made) + " sync objects", __LINE__);
    }
    {
        std::lock_guard<std::mutex> idleGuard(idleLock);
        syncObjs = std::move(objects);
        busy.assign(made, false);
        count = made;
        idle = made;
    }
    created = true;
}

KeloCallbackThreadSyncObj* KeloCallbackManager::getNextSyncObj() {
    const uint32_t index = nextIndex++;
    // Each worker asks once; a question beyond the array gets no object.
    if (!created || index >= count)
        raiseSynchronization("no sync object is left for worker " + std::to_string(index + 1) + " of " +
                                 std::to_string(count),
                             __LINE__);
    return syncObjs[index].get();
}

KeloCallbackThreadSyncObj* KeloCallbackManager::post(KeloCallbackEvent* event) { return enqueue(event, false); }

KeloCallbackThreadSyncObj* KeloCallbackManager::postFirst(KeloCallbackEvent* event) { return enqueue(event, true); }

KeloCallbackThreadSyncObj* KeloCallbackManager::enqueue(KeloCallbackEvent* event, bool first) {
    {
        std::lock_guard<std::recursive_mutex> guard(queueLock);
        if (shutdownFlag) return nullptr;
        if (first)
            queue.push_front(event);
        else
            queue.push_back(event);
    }
    return dispatch(event);
}

// Wakes one free worker for the event just queued. That worker runs the
// head of the queue, which need not be this event; every queued event wakes
// exactly one worker, so every event runs, and the poster waits for the
// completion of its own.
KeloCallbackThreadSyncObj* KeloCallbackManager::dispatch(KeloCallbackEvent* event) {
    KeloCallbackThreadSyncObj* chosen = nullptr;
    try {
        std::unique_lock<std::mutex> guard(idleLock);
        idleCondition.wait(guard, [this] { return shutdownFlag || idle > 0; });
        if (!shutdownFlag) {
            for (uint32_t i = 0; i < count; ++i) {
                if (busy[i]) continue;
                busy[i] = true;
                chosen = syncObjs[i].get();
                break;
            }
            --idle;
        }
    } catch (const std::system_error& e) {
        raiseSynchronization(e.code().message(), __LINE__);
    }
    if (chosen) {
        chosen->resetDone();
        chosen->signalReady();
    }
    // Shut down meanwhile: the event was dropped unrun, or a worker that
    // took it before finishes it.
    return event->waitForCompletion();
}

KeloCallbackEvent* KeloCallbackManager::consume() {
    std::lock_guard<std::recursive_mutex> guard(queueLock);
    if (shutdownFlag) return nullptr;
    if (queue.empty())
        raiseCatalogueError(E_EMPTY_QUEUE, {}, "CallbackManager cannot consume from empty queue.", KELO_CALLBACK_MANAGER_MODULE, __LINE__);
    KeloCallbackEvent* event = queue.front();
    queue.pop_front();
    return event;
}

void KeloCallbackManager::release(KeloCallbackThreadSyncObj* syncObj, KeloCallbackEvent* ran, const ErrorPtr& error) {
    KeloCallbackPackage* package = nullptr;
    syncObj->getPackage(&package);
    syncObj->clearPackage();
    {
        std::lock_guard<std::mutex> guard(idleLock);
        for (uint32_t i = 0; i < count; ++i) {
            if (syncObjs[i].get() != syncObj) continue;
            // A worker woken by shutdown was not busy: idle never exceeds count.
            if (busy[i]) {
                busy[i] = false;
                ++idle;
            }
            break;
        }
        syncObj->signalDone();
        idleCondition.notify_one();
    }
    if (ran)
        ran->complete(syncObj, package, error);
    else
        delete package;
}

size_t KeloCallbackManager::waitingEvents() {
    std::lock_guard<std::recursive_mutex> guard(queueLock);
    return queue.size();
}

void KeloCallbackManager::shutdown() {
    std::lock_guard<std::recursive_mutex> guard(queueLock);
    shutdownFlag = true;
    for (KeloCallbackEvent* event : queue) event->complete(nullptr, nullptr, ErrorPtr());
    queue.clear();
    std::lock_guard<std::mutex> idleGuard(idleLock);
    idleCondition.notify_all();
    for (auto& syncObj : syncObjs) syncObj->shutdownObject();
}

}  // namespace kelojni
