#include "vorpingVersion.h"

#include "VorVersion.h"

#include <cstdio>

#ifndef KELO_BUILD_NUMBER
#define KELO_BUILD_NUMBER 0
#endif

std::string vorpingVersionBanner() {
    const VorVersion& version = vor::productVersion();
    char banner[256];
    // __DATE__ is the compiler's "Mmm dd yyyy" with the day padded by a blank.
    std::snprintf(banner, sizeof banner, "%s %d.%d.%d.%d, %s", version.getInfo().c_str(), version.getMajor(),
                  version.getMinor(), version.getPatch(), KELO_BUILD_NUMBER, __DATE__);
    return banner;
}

const char* vorpingNotice() {
    return "This program is provided without warranty of any kind.";
}
