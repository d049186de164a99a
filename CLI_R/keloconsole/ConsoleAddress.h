#ifndef CLI_R_KELOCONSOLE_CONSOLEADDRESS_H
#define CLI_R_KELOCONSOLE_CONSOLEADDRESS_H

#include <string>

namespace console {

// The IPv4 address the console listens on: that of the host its WEBGUI line
// of the resource file names (loopback for "localhost", the single-host
// default, and when the file has no such line); "" when the name does not
// resolve. The console then serves only where its address says it is, not on
// every address of the host.
std::string consoleListenAddress(const std::string& resourceFile);

}  // namespace console

#endif
