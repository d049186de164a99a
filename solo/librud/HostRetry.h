#ifndef SOLO_LIBRUD_HOSTRETRY_H
#define SOLO_LIBRUD_HOSTRETRY_H

#include "solo/librud/Host.h"
#include "solo/librud/HostRetrySetting.h"

#include "base/WorkThreads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <sys/types.h>


// Takes hosts out of use when their agents cannot be reached and, with
// retries on, tries each such agent again on a thread of its own with a
// wait that doubles from 1 s up to the limit, so that no caller waits on a
// cut host; the hosts are tried side by side. A host whose agent answers is used again at once. One log line
// for each change of a host's state, with its reason. A process that exits
// first waits for the tries under way (each at most the connect limit).
class HostRetry {
public:
    static HostRetry* instance();

    // Disables the host (logged once, with the reason) and schedules its tries.
    void markUnavailable(const Ref<Host>& host, const std::string& reason);
    // The line for a host enabled again by reading the resource file.
    static void logEnabledByRead(const std::string& hostName);

private:
    struct Pending {
        std::chrono::steady_clock::time_point since;
        std::chrono::steady_clock::time_point next;
        std::chrono::seconds wait;
        bool trying;  // a try runs now
    };
    // Tries under way at once; more hosts wait for one to end.
    static constexpr size_t MOST_TRIES_AT_ONCE = 32;

    HostRetry() : tries_(MOST_TRIES_AT_ONCE) {}
    void run();
    // At the process's exit: no try starts any more, and the tries under way
    // end before the statics they log through are destroyed.
    static void endAtExit();
    // One try of the host on a thread of its own, and what follows from it.
    void tryOnce(const std::string& hostName, const Pending& pending);
    // True when the host needs no more tries (back in use, or gone from the table).
    bool tryAgain(const std::string& hostName, const Pending& pending);

    std::mutex lock_;
    std::condition_variable wake_;
    std::map<std::string, Pending> pending_;
    bool running_ = false;
    bool ending_ = false;
    // The process that registered endAtExit (a child made by fork has none
    // of its tries); read without the lock.
    std::atomic<pid_t> owner_{0};
    WorkThreads tries_;
};

#endif
