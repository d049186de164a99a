#include "AgentLogging.h"

#include "AgentSettings.h"
#include "KeloI18n.h"
#include "Logging.h"

#include <ace/Init_ACE.h>
#include <ace/Log_Msg.h>

#include <cstdlib>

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
    // Sets log4cxx_pid and log4cxx_hostname for the property file, then configures.
    initLogging(propertyFile, "agent", "");
    KeloI18n::instance()->init(0, nullptr);
    state.loggingInitialised = true;
}
