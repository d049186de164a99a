#include "solo/agent/listener/AcceptLoop.h"

#include "solo/agent/listener/AgentListener.h"
#include "solo/agent/support/AgentMessages.h"
#include "solo/agent/support/AgentOutput.h"
#include "solo/agent/support/AgentSettings.h"
#include "solo/agent/commands/CommandFactory.h"
#include "base/KeloI18n.h"
#include "solo/agent/listener/PeerFilter.h"
#include "solo/agent/processes/ProcessInfoContainer.h"
#include "solo/agent/processes/ProcessManager.h"
#include "solo/agent/listener/RequestReader.h"
#include "solo/agent/commands/ShutdownAgentCommand.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <ace/INET_Addr.h>
#include <ace/SOCK_Stream.h>
#include <log4cxx/logger.h>

#include <cerrno>
#include <chrono>
#include <new>
#include <poll.h>
#include <thread>

namespace {
VOR_LOGGER(acceptLoopLogger, "agent")

using Clock = std::chrono::steady_clock;

// Finished children are reaped at least this often.
const std::chrono::milliseconds REAP_INTERVAL(2000);
// After a failed poll or accept: a pause so a lasting error does not spin.
const std::chrono::milliseconds ERROR_PAUSE(100);

bool isDaemon(const Ref<DaemonCommand>& daemon, pid_t pid) { return daemon && daemon->getPid() == pid; }

// Takes every waiting connection; those the peer rule admits are read from
// now on, the others are closed before anything is read from them.
void acceptWaiting(AgentListener& listener, const PeerFilter& peers, RequestReader& reader) {
    while (true) {
        auto connection = std::make_unique<AcceptedConnection>();
        AgentListener::AcceptResult result = listener.acceptWaiting(connection->stream, connection->peer);
        if (result == AgentListener::NONE_WAITING) return;
        if (result == AgentListener::FAILED) {
            std::this_thread::sleep_for(ERROR_PAUSE);
            return;
        }
        if (peers.admits(connection->stream.get_handle(), connection->peer)) reader.add(std::move(connection));
    }
}

void runRequest(AgentRequest request, const ACE_CString& keloHome) {
    Ref<Command> command;
    CommandFactory::instance()->getCommand(request.text, &request.connection->stream, keloHome, command);
    if (command)
        command->Execute();
    else
        LOG4CXX_ERROR(acceptLoopLogger(), vor::messageText(agent_msg::NO_COMMAND).c_str());
}

// Reaps every finished child; the director or the repository service ending
// without a shutdown request ends the local stack: an end with status 0
// (an orderly stop asked of the daemon itself, such as keloclose) as a stop
// on request, any other as a failure.
void reapChildren(const LaunchedDaemons& daemons, const ACE_CString& keloHome) {
    AgentState& state = agentState();
    int status = 0;
    pid_t pid;
    while (!state.stopRequested && (pid = ProcessManager::instance()->reapFinished(status)) > 0) {
        const ACE_CString containerId = ProcessInfoContainer::instance()->recordExit(pid, status);
        if (!state.libraryMode) {
            if (containerId.length() > 0)
                LOG4CXX_INFO(acceptLoopLogger(), "Container '" << containerId.c_str() << "' (process " << pid
                                                     << ") finished, exit status <" << status << ">");
            else
                LOG4CXX_INFO(acceptLoopLogger(), "Process <" << pid << "> finished, exit status <" << status << ">");
        }
        bool lum = isDaemon(daemons.lum, pid);
        if ((lum || isDaemon(daemons.bax, pid)) && !CommandFactory::instance()->isShutdownRequested() &&
            !state.stopping) {
            const bool onRequest = status == 0;
            if (onRequest) {
                ACE_CString text = vor::messageText(lum ? agent_msg::LUM_STOPPED : agent_msg::BAX_STOPPED);
                LOG4CXX_INFO(acceptLoopLogger(), text.c_str());
                printMessage(text);
            } else {
                ACE_CString text = vor::messageText(lum ? agent_msg::LUM_ENDED : agent_msg::BAX_ENDED);
                LOG4CXX_ERROR(acceptLoopLogger(), text.c_str());
                printError(text);
            }
            // The local stack goes down in order. The agent ends with a failure
            // status when this stop was not asked for.
            ACE_SOCK_Stream idle;
            Ref<Command> shutdown = new (std::nothrow) ShutdownAgentCommand(&idle, keloHome, onRequest ? 0 : -1);
            if (shutdown)
                shutdown->Execute();
            else
                agentExit(-1);
        }
    }
}

// One pass: wait for a connection, request bytes, a deadline or the next
// reaping, then read, accept, and run what completed.
// While the agent stops its stack, passes are short and reap every time.
void servePass(AgentListener& listener, const PeerFilter& peers, RequestReader& reader, const ACE_CString& keloHome,
               Clock::time_point& lastReap, const LaunchedDaemons& daemons,
               std::chrono::milliseconds longest = REAP_INTERVAL) {
    AgentState& state = agentState();
    std::vector<pollfd> entries(1, pollfd{listener.handle(), POLLIN, 0});
    reader.addPollEntries(entries);
    const Clock::time_point now = Clock::now();
    auto untilReap = std::chrono::duration_cast<std::chrono::milliseconds>(lastReap + REAP_INTERVAL - now);
    auto wait = reader.untilNextDeadline(now, std::max(untilReap, std::chrono::milliseconds(0)));
    wait = std::min(wait, longest);
    // A stop signal ends the wait at once (EINTR).
    int ready = ::poll(entries.data(), entries.size(), static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR) std::this_thread::sleep_for(ERROR_PAUSE);
    if (ready > 0) {
        reader.readReady(entries.data() + 1, entries.size() - 1);
        if (entries[0].revents != 0) acceptWaiting(listener, peers, reader);
    }
    reader.dropLate(Clock::now());
    // Whole requests run one at a time, in the order they completed.
    while (!state.stopRequested && reader.hasComplete()) runRequest(reader.takeComplete(), keloHome);
    if (!state.stopRequested && (state.stopping || Clock::now() - lastReap >= REAP_INTERVAL)) {
        reapChildren(daemons, keloHome);
        lastReap = Clock::now();
    }
}
}  // namespace

bool runAcceptLoop(AgentListener& listener, const PeerFilter& peers, const ACE_CString& keloHome,
                   LaunchedDaemons& daemons) {
    AgentState& state = agentState();
    const AgentSettings& settings = agentSettings();
    RequestReader reader(settings.requestTimeoutSeconds, settings.maxRequestLength);
    Clock::time_point lastReap = Clock::now();
    bool startMessageWritten = false;
    // The agent's waits for its children serve requests meanwhile.
    ProcessManager::instance()->setPause([&](std::chrono::milliseconds longest) {
        servePass(listener, peers, reader, keloHome, lastReap, daemons, longest);
    });
    // The pause refers to this frame: it goes with it, however the loop ends.
    struct PauseReset {
        ~PauseReset() { ProcessManager::instance()->setPause(nullptr); }
    } reset;
    while (!state.stopRequested) {
        try {
            servePass(listener, peers, reader, keloHome, lastReap, daemons);
            if (daemons.lum && daemons.lum->isStarted() && !startMessageWritten) {
                printMessage(vor::messageText(agent_msg::STACK_STARTED));
                startMessageWritten = true;
            }
        } catch (VorException* e) {
            vor::storeCaught(e);
            return false;
        } catch (const std::exception& e) {
            vor::storeCaught(e, VOR_LOCATION);
            return true;
        } catch (...) {
            vor::storeCaughtUnknown(VOR_LOCATION);
            return true;
        }
    }
    return false;
}
