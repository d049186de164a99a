#ifndef SOLO_AGENT_SERVICEINFO_H
#define SOLO_AGENT_SERVICEINFO_H

#include <ace/SString.h>

#include <cstdint>

// The service entries of rud_resource.conf as the daemon launches read them,
// filled from the tables of RudResourceConf as they stand. load gives 0, or 2
// when an entry is missing (the record is then left unchanged).

struct LumInfo {
    ACE_CString adminPort;   // "LUM_ADMIN"
    ACE_CString clientPort;  // "LUM_SDK"
    ACE_CString hostName;
    ACE_CString commandLine;
    ACE_CString unused;
    int32_t load();
};

struct BaxInfo {
    ACE_CString port;
    ACE_CString hostName;
    ACE_CString commandLine;
    ACE_CString unused;
    int32_t load();
};

// The command line names the console's start script; ".sh" is appended
// unless it already ends so (any case).
struct GUIInfo {
    ACE_CString port;
    ACE_CString hostName;
    ACE_CString commandLine;
    ACE_CString unused;
    int32_t load();
};

#endif
