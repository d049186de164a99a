#ifndef SDK_TOOLS_VORPING_VORPINGUSAGE_H
#define SDK_TOOLS_VORPING_VORPINGUSAGE_H

// The diagnostic client's usage text without its final line end.
extern const char* const kVorpingUsage;

#endif
