#include "solo/agent/commands/ShutdownAgentCommand.h"

#include "solo/agent/support/AgentEntryPoints.h"
#include "solo/agent/support/AgentMessages.h"
#include "solo/agent/support/AgentOutput.h"
#include "solo/agent/support/AgentSettings.h"
#include "common/logging/ErrorLog.h"
#include "base/KeloI18n.h"
#include "common/process/KillChildProcesses.h"
#include "solo/agent/commands/LaunchCommands.h"
#include "solo/agent/processes/ProcessInfoContainer.h"
#include "base/TextUtil.h"
#include "common/files/VorDirectoryCreator.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <ace/SOCK_Stream.h>
#include <log4cxx/logger.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <thread>

namespace {
VOR_LOGGER(shutdownAgentCommandLogger, "agent.ShutdownAgentCommand")

// How long each stop program and each daemon is waited for, and how old the
// console must be before it is told to stop (settings, 10 seconds by default).
std::chrono::seconds stopWait() { return std::chrono::seconds(agentSettings().stopWaitSeconds); }
std::chrono::seconds minimumConsoleAge() { return std::chrono::seconds(agentSettings().consoleMinimumAgeSeconds); }
const char* const CONSOLE_FOLDER = "/gui/1.2/tomcat/bin";
const char* const CONSOLE_STOP_SCRIPT = "stopguiservice.sh";
const char* const CONSOLE_STOP_ID = "ShutdownWEBGUI_ShutdownAgentCommand";

ACE_CString commandLineOf(const ProcessOptions& options) {
    ACE_CString line;
    for (const ACE_CString& argument : options.argv) line += (line.length() ? " " : "") + argument;
    return line;
}

using Clock = std::chrono::steady_clock;
// The longest pause between two looks at the console's age.
const std::chrono::milliseconds AGE_STEP(100);

// A console started less than the minimum age ago is given the rest of that
// time to come up before it is told to stop.
void letYoungConsoleComeUp() {
    const auto started = consoleStartTime();
    if (started != Clock::time_point()) {
        const Clock::time_point comeUp = started + minimumConsoleAge();
        // The pauses serve requests: the director may still be stopping.
        while (Clock::now() < comeUp)
            ProcessManager::instance()->pause(
                std::min(std::chrono::duration_cast<std::chrono::milliseconds>(comeUp - Clock::now()), AGE_STEP));
    }
    resetConsoleStartTime();
}

// Waits for the recorded daemon to end, at most the stop wait; false when it still runs.
bool waitForDaemon(const char* containerId) {
    const int32_t pid = ProcessInfoContainer::instance()->getPid(containerId);
    if (pid <= 0) return true;
    return ProcessManager::instance()->waitFor(pid, stopWait());
}

// The director takes SIGTERM as the administration's shut-down: it tells its
// session managers, has their containers ended and exits. Only its own user
// or root can send it, so no credential is needed. False when it does not run.
bool askDirectorToStop() {
    const int32_t pid = ProcessInfoContainer::instance()->getPid("LUM");
    if (pid <= 0 || !ProcessManager::instance()->isRunning(pid)) return false;
    LOG4CXX_INFO(shutdownAgentCommandLogger(), vor::formatMessage(agent_msg::LUM_STOPPING, toString(pid)).c_str());
    return ::kill(pid, SIGTERM) == 0;
}
}  // namespace

ShutdownAgentCommand::ShutdownAgentCommand(ACE_SOCK_Stream* connection, const ACE_CString& keloHome,
                                           int32_t exitStatus)
    : Command(keloHome), connection_(connection), exitStatus_(exitStatus) {}

ShutdownAgentCommand::~ShutdownAgentCommand() { VOR_LOG_ALL(shutdownAgentCommandLogger(), "Exit ShutdownAgentCommand::~ShutdownAgentCommand"); }

ACE_CString ShutdownAgentCommand::stackProgram(const char* relativePath) const {
    // Without an installation directory there is no program to run: an empty
    // path never starts anything (it would otherwise name a system folder).
    if (m_keloHome.length() == 0) return ACE_CString();
    return m_keloHome + relativePath;
}

void ShutdownAgentCommand::Execute() {
    // The requester holds its end open until the agent closes it (so the
    // agent can tell who sent the request); closing now lets it return while
    // the stop goes on.
    if (connection_) connection_->close();
    AgentState& state = agentState();
    if (state.stopping) {
        LOG4CXX_DEBUG(shutdownAgentCommandLogger(), "Got command Shutdown while the stack is already stopping.");
        return;
    }
    state.stopping = true;
    LOG4CXX_DEBUG(shutdownAgentCommandLogger(), "Got command Shutdown.");
    LOG4CXX_DEBUG(shutdownAgentCommandLogger(), "Shutdown spawned processes....");
    LOG4CXX_INFO(shutdownAgentCommandLogger(), vor::messageText(agent_msg::SHUTTING_DOWN).c_str());
    ShutdownLocalDaemons();

    ProcessInfoContainer* registry = ProcessInfoContainer::instance();
    ProcessManager* manager = ProcessManager::instance();
    // What is left is ended without taking new requests (a start now would
    // outlive the stack).
    manager->setPause(nullptr);
    ProcessInfoContainer::Map& records = registry->getAll();
    size_t count = records.size();
    for (auto entry = records.begin(); entry != records.end() && count > 0; entry = records.begin(), --count) {
        const ACE_CString containerId = entry->first;
        const int32_t pid = entry->second ? entry->second->getPid() : 0;
        LOG4CXX_DEBUG(shutdownAgentCommandLogger(), "ContainerId='" << containerId.c_str() << "'. Try to shut down.");
        if (pid > 0) {
            // The whole tree of each: a container's grandchildren go with it.
            if (manager->terminateTree(pid) == -1)
                LOG4CXX_DEBUG(shutdownAgentCommandLogger(), "ContainerId='" << containerId.c_str() << "' Process already shutdown.");
            else
                LOG4CXX_DEBUG(shutdownAgentCommandLogger(), "ContainerId='" << containerId.c_str() << "' Process terminated successfully.");
            manager->remove(pid);
        } else {
            LOG4CXX_DEBUG(shutdownAgentCommandLogger(), "Process object for containerId='" << containerId.c_str() << "' = 0.");
        }
        registry->removeProcessInfo(containerId);
    }

    if (exitStatus_ == 0) {
        const ACE_CString text = vor::messageText(agent_msg::STACK_STOPPED_ON_REQUEST);
        LOG4CXX_INFO(shutdownAgentCommandLogger(), text.c_str());
        printMessage(text);
    }
    LOG4CXX_INFO(shutdownAgentCommandLogger(), vor::messageText(agent_msg::AGENT_SHUT_DOWN).c_str());
    agentExit(exitStatus_);
}

void ShutdownAgentCommand::ShutdownLocalDaemons() {
    bool guiLocal = false;
    bool lumLocal = false;
    bool baxLocal = false;
    isGUILocal(&guiLocal);
    isLUMBAXLocal(&lumLocal, &baxLocal);

    // The director first: its stop runs while the repository service stops
    // and a young console comes up, all waits serving the agent's requests.
    const bool lumStopping = lumLocal && askDirectorToStop();
    int32_t baxStopped = -1;
    // Only a repository service the agent started and that still runs is
    // told to stop (after -q there is none to tell).
    const int32_t baxPid = ProcessInfoContainer::instance()->getPid("BAX");
    if (baxLocal && baxPid > 0 && ProcessManager::instance()->isRunning(baxPid)) {
        ProcessOptions options;
        options.argv = {stackProgram("/bin/kelodeploy"), "shutdown"};
        baxStopped = startUpProcess(options);
    }
    if (lumStopping) {
        const bool stopped = waitForDaemon("LUM");
        LOG4CXX_INFO(shutdownAgentCommandLogger(), (stopped ? vor::messageText(agent_msg::LUM_HAS_STOPPED)
                                        : vor::formatMessage(agent_msg::LUM_STOP_LATE, toString(stopWait().count())))
                                   .c_str());
    }
    if (baxStopped == 0) waitForDaemon("BAX");

    int32_t guiStopped = -1;
    if (guiLocal) {
        letYoungConsoleComeUp();
        guiStopped = ShutdownGUI(getProcessOption(stackProgram(CONSOLE_FOLDER) + "/" + CONSOLE_STOP_SCRIPT));
    }
    if (guiStopped == 0) {
        // The stop script does its work in its own process here (a script
        // that execs its stopper, say): it gets the stop wait to finish
        // before the registry is emptied, which would end it.
        waitForDaemon(CONSOLE_STOP_ID);
    } else if (!waitForDaemon("WEBGUI")) {
        // The console's own process is terminated with the rest of the registry.
        killChildProcesses(ProcessInfoContainer::instance()->getPid("WEBGUI"));
    }
}

int32_t ShutdownAgentCommand::startUpProcess(const ProcessOptions& options) {
    const ACE_CString commandLine = commandLineOf(options);
    LOG4CXX_DEBUG(shutdownAgentCommandLogger(), "Spawning: " << commandLine.c_str());
    ProcessManager* manager = ProcessManager::instance();
    const pid_t pid = manager->spawn(options);
    if (pid <= 0) {
        LOG4CXX_DEBUG(shutdownAgentCommandLogger(), "Shutdown command did not run: " << commandLine.c_str());
        return -1;
    }
    int32_t result = 0;
    if (!manager->waitFor(pid, stopWait())) {
        LOG4CXX_DEBUG(shutdownAgentCommandLogger(), "Shutdown command timed out: " << commandLine.c_str() << ". Timeout was "
                                                               << stopWait().count());
        manager->terminate(pid);
        result = -1;
    }
    manager->remove(pid);
    return result;
}

int32_t ShutdownAgentCommand::ShutdownGUI(const ProcessOptions& options) {
    ProcessManager* manager = ProcessManager::instance();
    const pid_t pid = manager->spawn(options);
    LOG4CXX_DEBUG(shutdownAgentCommandLogger(), "Spawned process id='" << pid << "'.");
    if (pid < 1) {
        ACE_CString text = vor::messageText(agent_msg::GUI_STOP_NOT_STARTED);
        LOG4CXX_ERROR(shutdownAgentCommandLogger(), text.c_str());
        printError(text);
        return -1;
    }
    // A script may already have done its work and ended by now: only one that
    // ended with a failure counts as not run.
    if (!manager->isRunning(pid) && manager->exitStatusOf(pid) != 0) {
        manager->remove(pid);
        ACE_CString text = vor::messageText(agent_msg::GUI_STOP_ENDED);
        LOG4CXX_ERROR(shutdownAgentCommandLogger(), text.c_str());
        printError(text);
        return -1;
    }
    ProcessInfoContainer::instance()->addProcessInfo(CONSOLE_STOP_ID, pid);
    LOG4CXX_INFO(shutdownAgentCommandLogger(), vor::formatMessage(agent_msg::GUI_STOP_STARTED, toString(pid)).c_str());
    return 0;
}

ProcessOptions ShutdownAgentCommand::getProcessOption(const ACE_CString& script) {
    ProcessOptions options;
    options.argv = {script};
    LOG4CXX_DEBUG(shutdownAgentCommandLogger(), "Start shutdown cmd for WEBGUI [" << script.c_str() << "]");
    options.workDirectory = stackProgram(CONSOLE_FOLDER);
    if (options.workDirectory.length() > 0 && VorDirectoryCreator::createDirectories(options.workDirectory) != 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(shutdownAgentCommandLogger(), log4cxx::Level::getError(), *error);
    }
    options.mode = SpawnMode::NoWindow;
    return options;
}
