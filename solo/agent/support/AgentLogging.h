#ifndef SOLO_AGENT_AGENTLOGGING_H
#define SOLO_AGENT_AGENTLOGGING_H

// The agent's logging set-up, run once: ACE, log4cxx from the "-l" property
// file or <KELO_HOME>/conf/agent.log4j.properties (the system's default
// rolling file without one), and the message catalogue.
void initAgentLogging();

// Where the agent's files are: KELO_HOME as it is, empty when unset.
const char* agentHome();

#endif
