#ifndef ANK_INSTALL_HUX_STARTUP_H
#define ANK_INSTALL_HUX_STARTUP_H

#include <string>
#include <vector>

// Everything the console manager does before it starts the server: the
// command line, the environment checks, hux.conf, the log, the environment
// and argument list for the server, its port, the host name and the event
// library. Fills huxSettings; on a fatal error it exits with status 1
// (where the system's own form exits with -1, which this platform cannot
// give); "-V" alone exits 0 after the banner.
void huxStartup(int argc, char** argv);

// Splits one argument-list entry into program arguments as the command-line
// parser of the system's first platform did: words split at blanks and tabs
// outside double quotes, the quote characters dropped.
void appendEntryWords(const std::string& entry, std::vector<std::string>& words);

#endif
