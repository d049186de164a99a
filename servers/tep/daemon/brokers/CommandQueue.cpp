/*
 * Keeps one linked list per priority and a count of the commands in all of them. Lists and count
 * change together under the lock; pop reads the count alone to decide whether to wait, then takes
 * the lock to unlink a command. close, takeAll and the destructor empty all the lists through
 * unlinkAll.
 */
#include "servers/tep/daemon/brokers/CommandQueue.h"

#include "common/sync/BriefSpinWait.h"

#include <ctime>

namespace {

using tep::Command;

// The result indexes levels_, so it must stay below LEVELS, which is 6.
std::size_t priorityOf(uint32_t kind) {
    switch (kind) {
    case Command::DeallocateService:
        return 5;
    case Command::RestartService:
    case Command::RestartAndRebindService:
        return 4;
    case Command::ReallocateService:
        return 3;
    case Command::KillTask:
        return 2;
    case Command::SuspendTask:
        return 1;
    default:
        return 0;
    }
}

timespec monotonicAfter(uint32_t microseconds) {
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    // Whole seconds are carried over: 1,500,000 microseconds from a tv_nsec of 700,000,000 give
    // 1,200,000,000 here, so tv_sec grows by 1 + 1 and tv_nsec becomes 200,000,000.
    const long nanoseconds = until.tv_nsec + static_cast<long>(microseconds % 1000000) * 1000;
    until.tv_sec += static_cast<time_t>(microseconds / 1000000 + nanoseconds / 1000000000);
    until.tv_nsec = nanoseconds % 1000000000;
    return until;
}

}  // namespace

namespace tep {

CommandQueue::~CommandQueue() {
    Command* command = unlinkAll();
    while (command) {
        // Read before the delete, as the link lies inside the command.
        Command* next = command->queueNext;
        delete command;
        command = next;
    }
}

void CommandQueue::append(Level& level, Command* command) {
    command->queueNext = nullptr;
    if (level.tail)
        level.tail->queueNext = command;
    else
        level.head = command;
    level.tail = command;
}

bool CommandQueue::push(Command* command) {
    {
        std::lock_guard<tranzo::FutexMutex> guard(lock_);
        if (closed_) return false;
        append(levels_[priorityOf(command->type)], command);
        count_.fetch_add(1, std::memory_order_seq_cst);
    }
    // After the count: a consumer about to sleep either sees the command or
    // is seen asleep.
    consumer_.wakeIfAsleep();
    return true;
}

Command* CommandQueue::takeFirst() {
    // Tests, then decrements, so the body sees 5 down to 0 although the index is unsigned.
    for (std::size_t priority = LEVELS; priority-- > 0;) {
        Level& level = levels_[priority];
        Command* command = level.head;
        if (!command) continue;
        level.head = command->queueNext;
        // A tail left behind would make the next append link onto the command just handed out.
        if (!level.head) level.tail = nullptr;
        command->queueNext = nullptr;
        count_.fetch_sub(1, std::memory_order_relaxed);
        return command;
    }
    return nullptr;
}

Command* CommandQueue::takeIfQueued() {
    // An empty queue is seen without the lock: a command queued meanwhile is
    // found by the wait that follows.
    if (count_.load(std::memory_order_acquire) == 0) return nullptr;
    std::lock_guard<tranzo::FutexMutex> guard(lock_);
    return takeFirst();
}

Command* CommandQueue::pop(uint32_t waitMicroseconds) {
    if (Command* command = takeIfQueued()) return command;
    // An absolute time taken before the spin, so the time spent spinning counts towards the wait.
    const timespec until = monotonicAfter(waitMicroseconds);
    briefspin::spinThenSleep(
        briefspin::ofThisThread(), [&] { return count_.load(std::memory_order_acquire) != 0; },
        [&] { return consumer_.sleepUntil([&] { return count_.load(std::memory_order_seq_cst) != 0; }, &until); });
    // Null when the wait ran out, or when another thread emptied the queue first.
    return takeIfQueued();
}


// Joins whole levels without visiting each command: A at priority 5 and B, C at priority 0 come
// out as A, B, C.
Command* CommandQueue::unlinkAll() {
    Command* first = nullptr;
    Command** link = &first;
    for (std::size_t priority = LEVELS; priority-- > 0;) {
        Level& level = levels_[priority];
        if (!level.head) continue;
        *link = level.head;
        // The next filled level hangs on this tail; append left its link null, so the last one
        // ends the chain.
        link = &level.tail->queueNext;
        level = Level();
    }
    count_.store(0, std::memory_order_relaxed);
    return first;
}

Command* CommandQueue::close() {
    std::lock_guard<tranzo::FutexMutex> guard(lock_);
    // Set under the same lock as the unlinking, so a racing push either lands in the chain
    // returned or gets false.
    closed_ = true;
    return unlinkAll();
}

bool CommandQueue::isClosed() const {
    std::lock_guard<tranzo::FutexMutex> guard(lock_);
    return closed_;
}

Command* CommandQueue::takeAll() {
    std::lock_guard<tranzo::FutexMutex> guard(lock_);
    return unlinkAll();
}

}  // namespace tep
