// The local agent program: reads its options and the resource file, then
// runs the agent (startKelo) on the main thread.
#include "AgentLogging.h"
#include "AgentMessages.h"
#include "AgentOptions.h"
#include "AgentOutput.h"
#include "AgentSettings.h"
#include "KeloI18n.h"
#include "LocalAgent.h"
#include "RudResourceConf.h"

#include <ace/Log_Msg.h>
#include <log4cxx/logger.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {
log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("agent");
    return instance;
}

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

// Options whose tools are not part of this build.
bool unavailableOption(const AgentSettings& settings, char& option) {
    if (settings.guiUrlToOpen.length() > 0) option = 'U';
    else if (settings.printGuiUrl) option = 'u';
    else return false;
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    AgentState& state = agentState();
    state.libraryMode = false;
    state.hostCallback = nullptr;
    ACE_LOG_MSG->priority_mask(LM_CRITICAL, ACE_Log_Msg::PROCESS);
    installSignals();

    AgentSettings& settings = agentSettings();
    switch (parseAgentOptions(argc, argv, settings)) {
    case OptionsResult::USAGE:
        std::fputs(usageText(argv[0]).c_str(), stdout);
        return 0;
    case OptionsResult::VERSION:
        std::printf("%s\n", versionText().c_str());
        return 0;
    case OptionsResult::RUN:
        break;
    }

    initAgentLogging();
    const ACE_CString keloHome = agentHome();
    if (!settings.resourceFileGiven) settings.resourceFile = defaultResourceFile(keloHome);
    prefixPath(keloHome);

    RudResourceConf* conf = RudResourceConf::instance();
    int32_t result = conf->init(settings.resourceFile);
    if (result != RudResourceConf::READ) {
        if (result == RudResourceConf::NOT_OPENED) {
            ACE_CString text = vor::formatMessage(agent_msg::RESOURCE_FILE_NOT_OPENED, settings.resourceFile);
            LOG4CXX_ERROR(logger(), text.c_str());
            printError(text);
        } else if (result == RudResourceConf::REJECTED) {
            printError(conf->getErrorText());
        } else {
            ACE_CString text = vor::formatMessage(agent_msg::RESOURCE_FILE_REJECTED, settings.resourceFile);
            LOG4CXX_ERROR(logger(), text.c_str());
            printError(text);
        }
        printError(vor::messageText(settings.stopMode ? agent_msg::STOP_FAILED : agent_msg::START_FAILED));
        agentExit(-1);
    }

    char option = 0;
    if (unavailableOption(settings, option)) {
        printError(vor::formatMessage(agent_msg::OPTION_NOT_AVAILABLE, ACE_CString(&option, 1)));
        agentExit(-1);
    }
    // There is no service manager to start the agent's service on this
    // platform: "-w" goes on as if it had not been given.
    if (settings.serviceWait >= 0) LOG4CXX_DEBUG(logger(), "No agent service on this platform; running the agent.");

    agentExit(startKelo(settings.stopMode, settings.stopScope.length() ? settings.stopScope.c_str() : nullptr,
                        state.hostCallback));
    return 0;
}
