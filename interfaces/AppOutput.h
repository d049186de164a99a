#ifndef INTERFACES_APPOUTPUT_H
#define INTERFACES_APPOUTPUT_H

#include "WireRecords.h"

#include <ace/CDR_Stream.h>
#include <ace/SString.h>

#include <cstdint>
#include <vector>

// The session manager's report on its application (the answer of
// getAppInfoResp): eight counters, two further figures and text pairs, in
// the reporter's order. A new one has all numbers 0 and no pairs.
struct AppOutput {
    static const int COUNTER_COUNT = 8;
    static const int VALUE_COUNT = 2;

    struct Pair {
        ACE_CString name;
        ACE_CString value;
    };

    uint32_t counters[COUNTER_COUNT] = {};
    int32_t values[VALUE_COUNT] = {};
    std::vector<Pair> pairs;
};

// The counters (ulong), the values (long), the pair count (long), then each
// pair's name and value; returns the stream's good bit.
bool operator<<(ACE_OutputCDR& out, const AppOutput& output);
// Reads into a new record stored in the target (null and errno ENOMEM when
// it cannot be made). A failed read keeps what was read up to it in the
// target and returns false. A pair count of 0 or below reads no pair.
bool operator>>(ACE_InputCDR& in, AppOutput*& output);

template <>
struct corvCDRMarshal::WireRecord<AppOutput> : corvCDRMarshal::ReferencedRecord<AppOutput> {};

#endif
