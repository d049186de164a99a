#ifndef SERVERS_ORK_ORKADMINTASK_H
#define SERVERS_ORK_ORKADMINTASK_H

#include "interfaces/director/IOrkCallBack.h"

#include <ace/SString.h>

#include <cstdint>
#include <memory>

// One director query waiting for the connector's request thread. It owns
// the handle and texts of the request and frees them with itself.
struct AdminTask {
    enum Kind : int32_t { KELO_GETAPPINFO = 0, KELO_GETSESSIONINFO = 1, KELO_GETTASKINFO = 2 };

    int32_t kind = KELO_GETAPPINFO;
    std::unique_ptr<IOrkCallBack> callBack;
    ACE_CString clientId;
    ACE_CString orkId;
    std::unique_ptr<ACE_CString> query;
    uint32_t cap = 0;
    std::unique_ptr<ACE_CString> appName;
};

#endif
