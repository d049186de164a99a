#ifndef INTERFACES_IORKCALLBACK_H
#define INTERFACES_IORKCALLBACK_H

#include "interfaces/marshal/ArgumentKinds.h"

#include <cstdint>

// The director's handle of an administration request: two 32-bit words of
// which nothing travels. Every received handle is a fresh one with both
// words 0, so answers are matched to requests by client id and manager id.
struct IOrkCallBack {
    uint32_t first = 0;
    uint32_t second = 0;
};

template <>
struct corvCDRMarshal::WireRecord<IOrkCallBack> : corvCDRMarshal::CallbackHandleRecord<IOrkCallBack> {};

#endif
