#ifndef SOLO_AGENT_PROCESSMANAGER_H
#define SOLO_AGENT_PROCESSMANAGER_H

#include <ace/SString.h>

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
// Children get the agent's environment, default signal handling, and no
// descriptor but the standard three. Used from the agent's one thread.
class ProcessManager {
public:
    static ProcessManager* instance();

    // The new child's id, or -1 (errno tells why) when it could not be started.
    pid_t spawn(const ProcessOptions& options);
    // Reaps the child when it has ended; an unknown id is not running.
    bool isRunning(pid_t pid);
    // SIGTERM, then SIGKILL after a short grace, and reaps it. -1 when the id
    // is unknown or the process has already ended.
    int terminate(pid_t pid);
    // Forgets the id.
    void remove(pid_t pid);
    // One finished child of this manager without waiting: its id and exit
    // status (128 plus the signal for a killed one); 0 when none has finished,
    // -1 when none is left running.
    pid_t reapFinished(int& status);

private:
    struct Child {
        bool ended = false;
        int status = 0;
    };
    void markEnded(pid_t pid, int rawStatus);

    std::map<pid_t, Child> children_;
};

#endif
