#ifndef SDK_TOOLS_VORPING_VORPINGVERSION_H
#define SDK_TOOLS_VORPING_VORPINGVERSION_H

#include <string>

// "<product> <major>.<minor>.<patch>.<build>, <build date>", as the servers
// state their version.
std::string vorpingVersionBanner();
// The second line of the version output.
const char* vorpingNotice();

#endif
