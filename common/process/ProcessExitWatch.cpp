#include "common/process/ProcessExitWatch.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace tep {
namespace {

class ExitWatcher {
public:
    // Never destroyed: its thread waits until the process ends.
    static ExitWatcher& instance() {
        static ExitWatcher* const watcher = new ExitWatcher;
        return *watcher;
    }

    std::shared_ptr<const ProcessExit> watch(pid_t pid) {
        if (epoll_ < 0 || pid <= 0) return nullptr;
        // Called directly: the C library's declaration lacks C linkage in C++.
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (pidfd < 0) return nullptr;
        auto exit = std::make_shared<ProcessExit>();
        std::lock_guard<std::mutex> guard(lock_);
        const uint64_t key = nextKey_++;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = key;
        if (epoll_ctl(epoll_, EPOLL_CTL_ADD, pidfd, &event) != 0) {
            ::close(pidfd);
            return nullptr;
        }
        watched_.emplace(key, Watched{pidfd, exit});
        return exit;
    }

private:
    struct Watched {
        int pidfd;
        std::shared_ptr<ProcessExit> exit;
    };

    ExitWatcher() : epoll_(epoll_create1(EPOLL_CLOEXEC)) {
        if (epoll_ < 0) return;
        // The thread takes no signals: they stay with the threads that wait for them.
        sigset_t all;
        sigset_t before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        std::thread([this] { run(); }).detach();
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

    void run() {
        epoll_event events[16];
        for (;;) {
            const int count = epoll_wait(epoll_, events, 16, -1);
            if (count < 0) {
                if (errno == EINTR) continue;
                return;
            }
            std::lock_guard<std::mutex> guard(lock_);
            for (int i = 0; i < count; ++i) {
                const auto found = watched_.find(events[i].data.u64);
                if (found == watched_.end()) continue;
                found->second.exit->ended.store(true, std::memory_order_release);
                // Closing the pidfd also takes it out of the epoll set.
                ::close(found->second.pidfd);
                watched_.erase(found);
            }
        }
    }

    const int epoll_;
    std::mutex lock_;
    uint64_t nextKey_ = 1;
    std::map<uint64_t, Watched> watched_;
};

}  // namespace

std::shared_ptr<const ProcessExit> watchProcessExit(pid_t pid) {
    return ExitWatcher::instance().watch(pid);
}

}  // namespace tep
