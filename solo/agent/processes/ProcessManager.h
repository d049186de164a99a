#ifndef SOLO_AGENT_PROCESSMANAGER_H
#define SOLO_AGENT_PROCESSMANAGER_H

#include <ace/SString.h>

#include <chrono>
#include <functional>
#include <map>
#include <sys/types.h>
#include <vector>

// How a started process relates to the agent's session and console.
enum class SpawnMode {
    Attached,  // shares the agent's session and standard streams
    NoWindow,  // own session, keeps the agent's standard output and error
    Detached,  // own session, standard streams on /dev/null
};

struct ProcessOptions {
    // argv[0] is the program: a path with a "/" is used as it is, a bare name
    // is searched in PATH.
    std::vector<ACE_CString> argv;
    ACE_CString workDirectory;  // empty: the agent's own
    SpawnMode mode = SpawnMode::Detached;
};

// Every process the agent starts goes through this one manager, so that
// finished children are reaped in one place and a process id is never
// signalled after its child has been reaped (it may belong to another process by then).
// A child that ends while its process group still has a live member stays a
// zombie until that group is empty, killed or forgotten, so that the group's
// id cannot go to an unrelated group before the container's kill reaches it.
// Children get the agent's environment, default signal handling, and no
// descriptor but the standard three. Used from the agent's one thread.
class ProcessManager {
public:
    static ProcessManager* instance();

    // The new child's id, or -1 (errno tells why) when it could not be started.
    pid_t spawn(const ProcessOptions& options);
    // Notes the child's end (reaping it once its group is empty); an unknown id is not running.
    bool isRunning(pid_t pid);
    // SIGTERM, then SIGKILL after a short grace, and reaps it. -1 when the id
    // is unknown or the process has already ended.
    int terminate(pid_t pid);
    // Ends a container's whole process tree: its descendants (walked in /proc
    // while the child still holds them), its process group (members whose
    // parent has gone included) and the child itself; SIGTERM first, SIGKILL
    // for what is left after a short grace. The group of a child that has
    // already ended is ended too. 0 when the child was running and has ended,
    // -1 when it was not running (or the id is unknown), -2 when it still runs.
    int terminateTree(pid_t pid);
    // Waits for the child to end, at most the limit; true when it is not running
    // (also for an unknown id).
    bool waitFor(pid_t pid, std::chrono::milliseconds limit);
    // The exit status of a child that has ended; -1 otherwise.
    int exitStatusOf(pid_t pid) const;
    // Forgets the id, reaping the child if it has ended.
    void remove(pid_t pid);
    // The pause of every wait here (a plain sleep unless set): while the
    // agent's accept loop runs, it serves the agent's requests in it, so a
    // daemon or container that stops may still ask the agent to end its own
    // containers while the agent waits for it. Empty: a plain sleep again.
    void setPause(std::function<void(std::chrono::milliseconds)> pause) { pause_ = std::move(pause); }
    void pause(std::chrono::milliseconds time);
    // Children started from now on are killed when the agent ends, however
    // it ends (a kill -9 too), so that no daemon of a dead agent keeps the
    // stack's ports. Only for an agent whose starting thread lives as long as
    // the process: the kernel ties a child to the thread that started it.
    void setChildrenEndWithAgent(bool endWithAgent) { childrenEndWithAgent_ = endWithAgent; }
    // One finished child of this manager without waiting: its id and exit
    // status (128 plus the signal for a killed one); 0 when none has finished,
    // -1 when none is left running.
    pid_t reapFinished(int& status);

private:
    struct Child {
        bool ended = false;
        // Collected with waitpid (or found not to be ours): its id may be reused.
        bool reaped = false;
        int status = 0;
    };
    // 1 when the child has ended (waited for when block), 0 while it runs, -1
    // when it is not our child; an ended child is reaped only once its group
    // has no live member.
    int noteEnd(pid_t pid, Child& child, bool block);
    void reapWhenGroupEmpty(pid_t pid, Child& child);
    void reap(pid_t pid, Child& child);

    std::map<pid_t, Child> children_;
    std::function<void(std::chrono::milliseconds)> pause_;
    bool childrenEndWithAgent_ = false;
};

#endif
