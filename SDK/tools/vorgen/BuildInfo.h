#ifndef VORGEN_BUILDINFO_H
#define VORGEN_BUILDINFO_H

#include <ace/SString.h>

namespace vorgen {

// Texts fixed by the build (see this folder's CMakeLists.txt): the build
// number, the two notice lines and the build target's name.
const char* buildNumber();
const char* noticeLine1();
const char* noticeLine2();
const char* machineType();

// "4.0.0.<build number>": the product version followed by the build number.
ACE_CString toolVersion();
// "4.0": major and minor of the product version.
ACE_CString toolVersionNumber();

}  // namespace vorgen

#endif
