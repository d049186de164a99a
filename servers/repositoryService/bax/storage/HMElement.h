#ifndef BAX_HMELEMENT_H
#define BAX_HMELEMENT_H

#include "resource/IXrmRes.h"

#include <ace/SString.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>

// The status record of one host of a package being installed or removed.
struct HMElement {
    // One of the host states (0 none; 7 to 10 are finished).
    int32_t state = 0;
    // The catalogue text of the error of the last update; empty without one.
    ACE_CString text;
    // When the record was created, reset or last given a state (seconds since 1970).
    time_t time = 0;
    // The slot granted to the host for the run; null while there is none.
    Ref<IXrmRes> resource;
    // Who started the run or last reported.
    ACE_CString userName;
    // False for an installation run, true for an uninstallation run.
    bool uninstall = false;
};

// A package's records by host name, in byte order of the names; the table owns them.
typedef std::map<ACE_CString, std::unique_ptr<HMElement>> HMHostTable;
// Host tables by package name, in byte order of the names.
typedef std::map<ACE_CString, HMHostTable> HMPackageTable;

#endif
