#include "SDK/base/driver/ServiceWorker.h"

#include "common/memory/PointerEntry.h"
#include "interfaces/instance/SiRequests.h"

#include <ace/Message_Block.h>

namespace kelo {

ServiceWorker::ServiceWorker(Serve serve) : serve_(std::move(serve)) {
    msg_queue(&queue_);
    // Requests wait for the worker however many come; the queue never blocks the reader.
    msg_queue()->high_water_mark(static_cast<size_t>(1) << 40);
    msg_queue()->low_water_mark(static_cast<size_t>(1) << 40);
}

ServiceWorker::~ServiceWorker() {
    msg_queue()->deactivate();
    join();
    freeQueued();
    if (ACE_Message_Block* spare = spare_.exchange(nullptr)) spare->release();
}

int ServiceWorker::start(void* stackAddress, uint32_t stackSize) {
    msg_queue()->activate();
    void* stacks[1] = {stackAddress};
    size_t sizes[1] = {stackSize};
    const bool ownStack = stackAddress && stackSize;
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        running_ = true;
    }
    const int started = activate(THR_NEW_LWP | THR_JOINABLE | THR_INHERIT_SCHED, 1, 0, ACE_DEFAULT_THREAD_PRIORITY,
                                 -1, nullptr, nullptr, ownStack ? stacks : nullptr, stackSize ? sizes : nullptr);
    if (started == -1) {
        std::lock_guard<std::mutex> guard(stateLock_);
        running_ = false;
    }
    return started;
}

bool ServiceWorker::put(uint32_t opCode, si::BasicServiceRequest* request) {
    ACE_Message_Block* block = entryFor(opCode, request);
    if (!block) return false;
    if (putq(block) == -1) {
        block->release();
        return false;
    }
    return true;
}

bool ServiceWorker::running() {
    std::lock_guard<std::mutex> guard(stateLock_);
    return running_;
}

bool ServiceWorker::waitForEnd(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> guard(stateLock_);
    return ended_.wait_for(guard, limit, [this] { return !running_; });
}

void ServiceWorker::join() { wait(); }

void ServiceWorker::stop() { msg_queue()->deactivate(); }

int ServiceWorker::svc() {
    for (;;) {
        ACE_Message_Block* block = nullptr;
        if (getq(block) == -1 || !block) {
            if (msg_queue()->deactivated()) break;
            continue;
        }
        const Record record = recordOf(block);
        keepSpare(block);
        if (serve_(record.opCode, record.request)) break;
    }
    msg_queue()->deactivate();
    freeQueued();
    {
        std::lock_guard<std::mutex> guard(stateLock_);
        running_ = false;
    }
    ended_.notify_all();
    return 0;
}

ServiceWorker::Record ServiceWorker::recordOf(const ACE_Message_Block* block) {
    return Record{static_cast<uint32_t>(block->msg_priority()),
                  static_cast<si::BasicServiceRequest*>(pointerOfEntry(block))};
}

ACE_Message_Block* ServiceWorker::entryFor(uint32_t opCode, si::BasicServiceRequest* request) {
    // The entry points at the request and carries the opcode as its
    // priority (the queue is served in arrival order): no buffer of its own.
    ACE_Message_Block* spare = spare_.exchange(nullptr, std::memory_order_acquire);
    if (!spare) return newPointerEntry(request, opCode);
    spare->base(reinterpret_cast<char*>(request), 0, ACE_Message_Block::DONT_DELETE);
    spare->msg_priority(opCode);
    return spare;
}

void ServiceWorker::keepSpare(ACE_Message_Block* block) {
    ACE_Message_Block* before = spare_.exchange(block, std::memory_order_acq_rel);
    if (before) before->release();
}

void ServiceWorker::freeQueued() {
    // Called once the queue is deactivated: nothing new comes in.
    ACE_Message_Block* block = nullptr;
    for (ACE_Message_Queue_Iterator<ACE_MT_SYNCH> it(*msg_queue()); it.next(block); it.advance()) {
        delete recordOf(block).request;
    }
    msg_queue()->flush();
}

}  // namespace kelo
