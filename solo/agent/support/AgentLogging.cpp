#include "solo/agent/support/AgentLogging.h"

#include "solo/agent/support/AgentSettings.h"
#include "base/KeloI18n.h"
#include "common/logging/Logging.h"

#include <ace/Init_ACE.h>
#include <ace/Log_Msg.h>
#include <log4cxx/logmanager.h>

#include <cstdlib>

namespace {

// The desktop tools unload the library build while the logging library, which
// stays loaded, still holds the appenders made here: at the host's exit the
// logging library's own end would call into code that is gone. So what was
// set up here is taken down when this code's objects go (at unloading, or at
// exit before the logging library's objects, which were made first).
struct LoggingTakenDown {
    ~LoggingTakenDown() { log4cxx::LogManager::resetConfiguration(); }
};

}  // namespace

const char* agentHome() {
    const char* home = std::getenv("KELO_HOME");
    return home ? home : "";
}

void initAgentLogging() {
    AgentState& state = agentState();
    if (state.loggingInitialised) return;
    ACE::init();
    ACE_LOG_MSG->priority_mask(LM_SHUTDOWN, ACE_Log_Msg::PROCESS);
    const AgentSettings& settings = agentSettings();
    ACE_CString propertyFile = settings.logPropertyFileGiven
                                   ? settings.logPropertyFile
                                   : ACE_CString(agentHome()) + "/conf/agent.log4j.properties";
    // A second set-up (after finiLogging) starts from a clean configuration, so
    // that no appender is added twice and no closed one is kept.
    static bool configuredBefore = false;
    if (configuredBefore) log4cxx::LogManager::resetConfiguration();
    configuredBefore = true;
    // Sets log4cxx_pid and log4cxx_hostname for the property file, then configures.
    initLogging(propertyFile, "agent", "");
    static const LoggingTakenDown takenDown;
    KeloI18n::instance()->init(0, nullptr);
    state.loggingInitialised = true;
}
