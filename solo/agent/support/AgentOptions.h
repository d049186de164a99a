#ifndef SOLO_AGENT_AGENTOPTIONS_H
#define SOLO_AGENT_AGENTOPTIONS_H

#include "solo/agent/support/AgentSettings.h"

#include <ace/SString.h>

// The program's command line: h V u x q e s:: w: l: c: U: t: with getopt
// rules (options and operands mixed, the optional "-s" argument attached).
// An unknown option, or an option without its value, is BAD_OPTION with the
// problem in `error` ("unknown option -Z", "option -c needs a value").
enum class OptionsResult { RUN, USAGE, VERSION, BAD_OPTION };

OptionsResult parseAgentOptions(int argc, char** argv, AgentSettings& settings, ACE_CString& error);

// The usage text, every line ended by a line feed; program is argv[0].
ACE_CString usageText(const char* program);
// "Voralis 4.0.0.100654, " and the build date.
ACE_CString versionText();

#endif
