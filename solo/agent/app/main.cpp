// The local agent program: reads its options and the resource file, then
// runs the agent (startKelo) on the main thread.
#include "solo/agent/support/AgentLogging.h"
#include "solo/agent/support/AgentMessages.h"
#include "solo/agent/support/AgentOptions.h"
#include "solo/agent/support/AgentOutput.h"
#include "solo/agent/support/AgentSettings.h"
#include "solo/agent/app/GuiAddress.h"
#include "solo/agent/app/GuiStartUtils.h"
#include "base/KeloI18n.h"
#include "solo/agent/app/LocalAgent.h"
#include "solo/agent/processes/ProcessManager.h"
#include "solo/agent/support/RudResourceConf.h"
#include "solo/agent/processes/ServiceStart.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <ace/Log_Msg.h>
#include <log4cxx/logger.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {
const int BAD_OPTION = 1;
const int32_t NO_HOME = -6;

VOR_LOGGER(mainLogger, "agent")

// SIGTERM and SIGINT end the agent in order: the accept loop stops and what
// the registry holds is terminated at exit.
void onStopSignal(int) { agentState().stopRequested = true; }

void installSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: the wait for a connection ends at once
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The web console folder goes in front of PATH so the console server and
// every process the agent starts find its programs.
void prefixPath(const ACE_CString& keloHome) {
    const char* path = std::getenv("PATH");
    if (!path) return;
    ACE_CString value = keloHome + "/gui/1.2/tomcat/bin:" + path;
    setenv("PATH", value.c_str(), 1);
}

// "-u": the console address, or the "did not answer" text when a console
// wait was given and the console did not answer within it.
ACE_CString consoleAddress(int32_t wait) {
    ACE_CString address = getGuiUrl();
    if (wait > 0 && isGuiUrl(address) && !waitForGui(wait, wait))
        address = vor::messageText(agent_msg::GUI_NOT_ANSWERING);
    return address;
}
}  // namespace

int main(int argc, char** argv) {
    AgentState& state = agentState();
    state.libraryMode = false;
    state.hostCallback = nullptr;
    ACE_LOG_MSG->priority_mask(LM_CRITICAL, ACE_Log_Msg::PROCESS);
    installSignals();
    // The program runs the agent on this thread for its whole life: what it
    // starts can end with it, however it ends.
    ProcessManager::instance()->setChildrenEndWithAgent(true);

    AgentSettings& settings = agentSettings();
    ACE_CString optionError;
    switch (parseAgentOptions(argc, argv, settings, optionError)) {
    case OptionsResult::USAGE:
        std::fputs(usageText(argv[0]).c_str(), stdout);
        return 0;
    case OptionsResult::BAD_OPTION:
        std::fprintf(stderr, "%s: %s\n", argv[0], optionError.c_str());
        std::fputs(usageText(argv[0]).c_str(), stderr);
        return BAD_OPTION;
    case OptionsResult::VERSION:
        std::printf("%s\n", versionText().c_str());
        return 0;
    case OptionsResult::RUN:
        break;
    }

    initAgentLogging();
    const ACE_CString keloHome = agentHome();
    // Without KELO_HOME there is no default resource file to name: say what is missing.
    if (keloHome.length() == 0 && !settings.resourceFileGiven) {
        ACE_CString text = vor::messageText(agent_msg::KELO_HOME_NOT_SET);
        LOG4CXX_ERROR(mainLogger(), text.c_str());
        printError(text);
        printError(vor::messageText(settings.stopMode ? agent_msg::STOP_FAILED : agent_msg::START_FAILED));
        agentExit(NO_HOME);
    }
    if (!settings.resourceFileGiven) settings.resourceFile = defaultResourceFile(keloHome);
    prefixPath(keloHome);

    RudResourceConf* conf = RudResourceConf::instance();
    int32_t result = conf->init(settings.resourceFile);
    if (result != RudResourceConf::READ) {
        if (result == RudResourceConf::NOT_OPENED) {
            ACE_CString text = vor::formatMessage(agent_msg::RESOURCE_FILE_NOT_OPENED, settings.resourceFile);
            LOG4CXX_ERROR(mainLogger(), text.c_str());
            printError(text);
        } else if (result == RudResourceConf::REJECTED) {
            printError(vor::trim(conf->getErrorText()));
        } else {
            ACE_CString text = vor::formatMessage(agent_msg::RESOURCE_FILE_REJECTED, settings.resourceFile);
            LOG4CXX_ERROR(mainLogger(), text.c_str());
            printError(text);
        }
        printError(vor::messageText(settings.stopMode ? agent_msg::STOP_FAILED : agent_msg::START_FAILED));
        agentExit(-1);
    }

    if (settings.guiUrlToOpen.length() > 0) agentExit(startGUIURL(settings.guiUrlToOpen, settings.guiWait));
    if (settings.printGuiUrl) {
        printMessage(consoleAddress(settings.guiWait));
        agentExit(0);
    }
    if (settings.serviceWait >= 0) {
        bool failed = false;
        bool alreadyRunning = false;
        if (startWindowsService(settings.serviceWait, &failed, &alreadyRunning)) {
            printMessage(vor::messageText(alreadyRunning ? agent_msg::SERVICE_ALREADY_RUNNING : agent_msg::STACK_STARTED));
            agentExit(0);
        }
        if (failed) {
            printError(vor::messageText(agent_msg::START_FAILED));
            agentExit(-1);
        }
        // The manager or the service could not be opened: run the agent here.
    }

    agentExit(startKelo(settings.stopMode, settings.stopScope.length() ? settings.stopScope.c_str() : nullptr,
                        state.hostCallback));
    return 0;
}
