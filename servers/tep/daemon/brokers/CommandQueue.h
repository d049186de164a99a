#ifndef SERVERS_TEP_DAEMON_COMMANDQUEUE_H
#define SERVERS_TEP_DAEMON_COMMANDQUEUE_H

#include "common/sync/FutexMutex.h"
#include "common/sync/SleepingConsumer.h"
#include "servers/tep/daemon/service/BrokerCommand.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// A broker's commands in the order its thread runs them. Priorities, highest
// first: DeallocateService; RestartService and RestartAndRebindService;
// ReallocateService; KillTask; SuspendTask; every other kind; equal
// priorities in arrival order. The commands are linked through their own
// queueNext, so queuing one allocates nothing. The queue owns what it holds.
//
// One consumer thread waits in pop: it looks for a command a moment
// (common/sync/BriefSpinWait.h) before it sleeps on a futex word, and a
// producer wakes it only while it sleeps, once the lock is let go. Once
// closed, the queue takes no more commands.
namespace tep {

class CommandQueue {
public:
    CommandQueue() = default;
    // Frees what is still queued.
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // false, the command still the caller's, once the queue is closed.
    bool push(Command* command);
    // The next command, waiting for one at most the microseconds given;
    // null when none came in time.
    Command* pop(uint32_t waitMicroseconds);
    // Closes the queue and hands over what it held, in order (linked through
    // queueNext); the caller owns them.
    Command* close();
    bool isClosed() const;
    // Hands over what it holds, in order, and stays open.
    Command* takeAll();

    // Offers every queued command in order to keep (under the queue's lock,
    // so nothing is queued meanwhile, highest priority first); one it answers
    // false for leaves the queue and is keep's from then on.
    template <class Keep>
    void keepOnly(Keep&& keep) {
        std::lock_guard<tranzo::FutexMutex> guard(lock_);
        for (std::size_t priority = LEVELS; priority-- > 0;) {
            Level& level = levels_[priority];
            Command* command = level.head;
            level = Level();
            while (command) {
                Command* next = command->queueNext;
                command->queueNext = nullptr;
                if (keep(command))
                    append(level, command);
                else
                    count_.fetch_sub(1, std::memory_order_relaxed);
                command = next;
            }
        }
    }

private:
    static constexpr std::size_t LEVELS = 6;
    struct Level {
        Command* head = nullptr;
        Command* tail = nullptr;
    };

    static void append(Level& level, Command* command);
    // Under lock_: the first command of the highest level, or null.
    Command* takeFirst();
    // The first command, or null when none is queued.
    Command* takeIfQueued();
    Command* unlinkAll();

    // Taken twice a task (its push and its take): in line while nobody waits.
    mutable tranzo::FutexMutex lock_;
    // By priority: the highest last.
    Level levels_[LEVELS];
    bool closed_ = false;
    // Changed under lock_; read without it by the waiting consumer.
    std::atomic<std::size_t> count_{0};
    futexword::SleepingConsumer consumer_;
};

}  // namespace tep

#endif
