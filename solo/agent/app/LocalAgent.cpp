#include "solo/agent/app/LocalAgent.h"

#include "solo/agent/listener/AcceptLoop.h"
#include "solo/agent/listener/AgentListener.h"
#include "solo/agent/support/AgentLogging.h"
#include "solo/agent/support/AgentMessages.h"
#include "solo/agent/support/AgentOutput.h"
#include "solo/agent/commands/CommandFactory.h"
#include "common/logging/ErrorLog.h"
#include "base/KeloI18n.h"
#include "common/process/KillChildProcesses.h"
#include "solo/agent/processes/LeftoverDaemons.h"
#include "solo/agent/listener/PeerFilter.h"
#include "solo/agent/processes/ProcessManager.h"
#include "solo/agent/support/RudResourceConf.h"
#include "solo/agent/support/StackFolderLock.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/basicconfigurator.h>
#include <log4cxx/logger.h>

#include <cstring>
#include <memory>

namespace {
VOR_LOGGER(localAgentLogger, "agent")

const int32_t STOP_NOT_SENT = 1;
const int32_t NO_PORT = -2;
const int32_t NOT_LISTENING = -3;
const int32_t NO_HOME = -6;
const int32_t EXIT_FOLDER_IN_USE = -7;

// The reason on the error output, then that the start (or stop) failed.
void reportStartFailure(bool stopMode, const ACE_CString& reason) {
    if (reason.length() > 0) printError(reason);
    printError(vor::messageText(stopMode ? agent_msg::STOP_FAILED : agent_msg::START_FAILED));
}

// The refusal goes to the error output only: the log is the other agent's.
bool lockStackFolder(const ACE_CString& keloHome, StackFolderLock& lock) {
    switch (lock.acquire(keloHome)) {
    case StackFolderLock::Result::ACQUIRED:
        return true;
    case StackFolderLock::Result::HELD:
        reportStartFailure(false, vor::formatMessage(agent_msg::FOLDER_IN_USE, keloHome,
                                                     lock.holder() > 0 ? toString(lock.holder()) : ACE_CString("?"),
                                                     lock.path()));
        return false;
    case StackFolderLock::Result::FAILED:
        break;
    }
    reportStartFailure(false, vor::formatMessage(agent_msg::FOLDER_NOT_LOCKED, keloHome, lock.path(),
                                                 ACE_CString(std::strerror(lock.error()))));
    return false;
}

// Builds and runs one launch. False when the command could not be made.
bool launch(const ACE_CString& keloHome, int32_t kind, bool wanted, int32_t notBuiltMessage, const char* skipText,
            Ref<DaemonCommand>& command) {
    AgentState& state = agentState();
    if (!wanted || state.stopRequested) {
        LOG4CXX_DEBUG(localAgentLogger(), skipText);
        return true;
    }
    CommandFactory::instance()->createDaemonCommand(keloHome, state.libraryMode, command, kind);
    if (!command) {
        LOG4CXX_ERROR(localAgentLogger(), vor::messageText(notBuiltMessage).c_str());
        printError(vor::messageText(agent_msg::START_FAILED));
        return false;
    }
    command->Execute();
    return true;
}

// A launch asked the agent to stop: end the daemons started so far.
void endStartedDaemons(LaunchedDaemons& daemons) {
    ProcessManager* manager = ProcessManager::instance();
    if (daemons.lum && daemons.lum->getPid() > 0) manager->terminate(daemons.lum->getPid());
    if (daemons.bax && daemons.bax->getPid() > 0) manager->terminate(daemons.bax->getPid());
    if (daemons.gui && daemons.gui->getPid() > 0) {
        killChildProcesses(daemons.gui->getPid());
        // The console's own process ends too: on this platform it is not
        // ended by its descendants going.
        if (manager->terminate(daemons.gui->getPid()) != 0) manager->remove(daemons.gui->getPid());
    }
}
}  // namespace

ACE_CString defaultResourceFile(const ACE_CString& keloHome) { return keloHome + "/conf/rud_resource.conf"; }

int32_t LocalAgent::getPortFromConfigFile(const ACE_CString& path, ACE_CString* reason) {
    ACE_CString why;
    if (!reason) reason = &why;
    if (path.length() == 0) {
        *reason = vor::formatMessage(agent_msg::RESOURCE_FILE_NOT_OPENED, path);
        LOG4CXX_ERROR(localAgentLogger(), reason->c_str());
        return -1;
    }
    ACE_CString self = vor::getHostName();
    RudResourceConf* conf = RudResourceConf::instance();
    int32_t result = conf->init(path);
    if (result != RudResourceConf::READ) {
        LOG4CXX_DEBUG(localAgentLogger(), "Invalid configuration in file: '" << path.c_str() << "'.");
        *reason = result == RudResourceConf::NOT_OPENED
                      ? vor::formatMessage(agent_msg::RESOURCE_FILE_NOT_OPENED, path)
                      : vor::trim(conf->getErrorText());
        return -1;
    }
    int32_t port = conf->getPortByHostName(self);
    if (port != -1) return port;
    port = conf->getPortByHostName("localhost");
    if (port != -1) return port;
    *reason = vor::formatMessage(agent_msg::NO_LINE_FOR_HOST, self);
    LOG4CXX_ERROR(localAgentLogger(), reason->c_str());
    return -1;
}

int32_t getAgentPort(const ACE_CString& resourceFile, const ACE_CString& keloHome, ACE_CString* reason) {
    const AgentSettings& settings = agentSettings();
    return LocalAgent::getPortFromConfigFile(settings.resourceFileGiven ? resourceFile : defaultResourceFile(keloHome),
                                             reason);
}

int32_t readAgentResourceFile() {
    const ACE_CString keloHome = agentHome();
    initAgentLogging();
    return getAgentPort(agentSettings().resourceFile, keloHome);
}

int32_t startKelo(int32_t stopMode, const char* stopScope, AgentHostCallback callback) {
    AgentSettings& settings = agentSettings();
    AgentState& state = agentState();
    const bool stopOnly = stopMode != 0;
    if (stopScope) settings.stopScope = stopScope;
    // A stop sent from another thread of the process (the stack's service
    // stopping the agent it runs) leaves the running agent's state alone:
    // reset, its shutdown would take itself for an agent not yet listening.
    if (!stopOnly) {
        settings.stopMode = false;
        state.stopRequested = false;
        state.listening = false;
        state.stopping = false;
        state.hostCallback = callback;
        readAgentLimits(settings);
        // A shutdown asked of an earlier run in this process says nothing about
        // the daemons this run launches.
        CommandFactory::instance()->clearShutdownRequest();
    }

    initAgentLogging();
    const ACE_CString keloHome = agentHome();
    if (keloHome.length() == 0) {
        log4cxx::BasicConfigurator::configure();
        LOG4CXX_ERROR(localAgentLogger(), vor::messageText(agent_msg::KELO_HOME_NOT_SET).c_str());
        reportStartFailure(stopOnly, vor::messageText(agent_msg::KELO_HOME_NOT_SET));
        return NO_HOME;
    }
    // One stack per folder: an agent refused here has written nothing into
    // the folder that another agent serves.
    StackFolderLock folderLock;
    if (!stopOnly && !lockStackFolder(keloHome, folderLock)) return EXIT_FOLDER_IN_USE;
    if (!stopOnly) LOG4CXX_INFO(localAgentLogger(), vor::messageText(agent_msg::AGENT_STARTING).c_str());
    // A stack starts afresh: whatever daemon the folder's last agent left
    // (it died without stopping them) would hold the stack's ports.
    if (!stopOnly && folderLock.previousHolder() > 0) leftover_daemons::end(keloHome, folderLock.previousHolder());

    ACE_CString reason;
    int32_t port = getAgentPort(settings.resourceFile, keloHome, &reason);
    if (port <= 0) {
        LOG4CXX_ERROR(localAgentLogger(), vor::messageText(agent_msg::NO_AGENT_PORT).c_str());
        reportStartFailure(stopOnly,
                           reason.length() > 0 ? reason : vor::messageText(agent_msg::NO_AGENT_PORT));
        return NO_PORT;
    }
    LOG4CXX_DEBUG(localAgentLogger(), "Agent listens on port [" << port << "] specified in [" << settings.resourceFile.c_str()
                                                      << "]");

    if (stopOnly) {
        Ref<Command> stop;
        CommandFactory::instance()->createShutdownCommand(port, stop, settings.stopScope, "");
        if (!stop) {
            LOG4CXX_ERROR(localAgentLogger(), vor::messageText(agent_msg::STOP_COMMAND_NOT_BUILT).c_str());
            return STOP_NOT_SENT;
        }
        stop->Execute();
        return stop->isStarted() ? 0 : STOP_NOT_SENT;
    }

    PeerFilter peers;
    peers.build(RudResourceConf::instance()->getHostTable());
    AgentListener listener;
    if (listener.open(port, peers.loopbackOnly()) != 0) {
        const ACE_CString text = vor::formatMessage(agent_msg::LISTEN_FAILED, toString(port));
        LOG4CXX_ERROR(localAgentLogger(), text.c_str());
        reportStartFailure(false, text);
        return NOT_LISTENING;
    }
    state.listening = true;

    LaunchedDaemons daemons;
    if (!launch(keloHome, CommandFactory::LUM, settings.launchLum, agent_msg::LUM_COMMAND_NOT_BUILT,
                "User specifies -x option; will not start up LUM.", daemons.lum) ||
        !launch(keloHome, CommandFactory::BAX, settings.launchBax, agent_msg::BAX_COMMAND_NOT_BUILT,
                "User specifies -q option; will not start up BAX.", daemons.bax))
        return NOT_LISTENING;
    if (!RudResourceConf::instance()->IsSoloGUIConfExist("WEBGUI")) settings.launchGui = false;
    if (!launch(keloHome, CommandFactory::WEBGUI, settings.launchGui, agent_msg::GUI_COMMAND_NOT_BUILT,
                "User specifies -e option; will not start up WEBGUI.", daemons.gui))
        return NOT_LISTENING;

    if (state.stopRequested) {
        endStartedDaemons(daemons);
        return 0;
    }

    LOG4CXX_INFO(localAgentLogger(),
                 vor::formatMessage(agent_msg::AGENT_LISTENING, vor::getHostName(), toString(port)).c_str());
    if (daemons.lum && !daemons.lum->isStarted()) printMessage(vor::messageText(agent_msg::STACK_STARTED));

    bool logStoredError = runAcceptLoop(listener, peers, keloHome, daemons);
    listener.close();
    if (logStoredError) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(localAgentLogger(), log4cxx::Level::getError(), *error);
    }
    return 0;
}
