#include "SDK/tools/vorgen/BuildInfo.h"

#include "common/wire/VorVersion.h"

#include <string>

#ifndef KELO_BUILD_NUMBER
#define KELO_BUILD_NUMBER 0
#endif
#ifndef VORGEN_NOTICE_LINE1
#define VORGEN_NOTICE_LINE1 ""
#endif
#ifndef VORGEN_NOTICE_LINE2
#define VORGEN_NOTICE_LINE2 ""
#endif
#ifndef VORGEN_MACHINE_TYPE
#define VORGEN_MACHINE_TYPE "linux-x86_64-gcc"
#endif

#define VORGEN_TEXT(x) #x
#define VORGEN_STRINGIFY(x) VORGEN_TEXT(x)

namespace vorgen {

const char* buildNumber() { return VORGEN_STRINGIFY(KELO_BUILD_NUMBER); }
const char* noticeLine1() { return VORGEN_NOTICE_LINE1; }
const char* noticeLine2() { return VORGEN_NOTICE_LINE2; }
const char* machineType() { return VORGEN_MACHINE_TYPE; }

ACE_CString toolVersion() {
    const VorVersion& version = vor::productVersion();
    std::string text = std::to_string(version.getMajor()) + "." + std::to_string(version.getMinor()) + "." +
                       std::to_string(version.getPatch()) + "." + buildNumber();
    return ACE_CString(text.c_str());
}

ACE_CString toolVersionNumber() {
    const VorVersion& version = vor::productVersion();
    std::string text = std::to_string(version.getMajor()) + "." + std::to_string(version.getMinor());
    return ACE_CString(text.c_str());
}

}  // namespace vorgen
