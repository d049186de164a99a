#ifndef COMMON_PROCESSEXITWATCH_H
#define COMMON_PROCESSEXITWATCH_H

#include <sys/types.h>

#include <atomic>
#include <memory>

// Whether a child process has ended, known without a system call per
// question: one process-wide thread waits on a pidfd of each watched process
// and sets its flag when the kernel reports the end. The flag may lag the end
// by that thread's wake-up, never lead it, so "not ended" means "ended at most
// a moment ago"; the process is not reaped (its parent still collects it).
namespace tep {

struct ProcessExit {
    std::atomic<bool> ended{false};
};

// Starts watching pid, a running child of this process; null when the kernel
// gives no pidfd for it (the caller then asks waitpid).
std::shared_ptr<const ProcessExit> watchProcessExit(pid_t pid);

}  // namespace tep

#endif
