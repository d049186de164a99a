#ifndef INTERFACES_APPOUTPUT_H
#define INTERFACES_APPOUTPUT_H

#include "interfaces/marshal/WireRecords.h"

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

    // The application summary the session manager reports in them; the
    // pairs are the host name and process id of recent instance-manager
    // failures. Times are seconds since 1970.
    enum Counter {
        OPEN_SESSIONS, CLOSED_SESSIONS, SUSPENDED_SESSIONS, ABORTED_SESSIONS,
        RUNNING_TASKS, PENDING_TASKS, DONE_TASKS, ERROR_TASKS
    };
    enum Value { LAST_SESSION_ABORT_TIME, LAST_TASK_ERROR_TIME };

    struct Pair {
        ACE_CString name;
        ACE_CString value;
    };

    uint32_t counters[COUNTER_COUNT] = {};
    int32_t values[VALUE_COUNT] = {};
    std::vector<Pair> pairs;
    // What the last error that the manager itself saw said (a service that
    // could not start), when it is the error of LAST_TASK_ERROR_TIME; empty
    // otherwise.
    ACE_CString lastErrorText;
};

// The counters (ulong), the values (long), the pair count (long), each
// pair's name and value, then the last error's text when there is one (a
// record that ends after the pairs has none, so either side may be older);
// returns the stream's good bit.
bool operator<<(ACE_OutputCDR& out, const AppOutput& output);
// Reads into a new record stored in the target (null and errno ENOMEM when
// it cannot be made). A failed read keeps what was read up to it in the
// target and returns false. A pair count of 0 or below reads no pair.
bool operator>>(ACE_InputCDR& in, AppOutput*& output);

template <>
struct corvCDRMarshal::WireRecord<AppOutput> : corvCDRMarshal::ReferencedRecord<AppOutput> {};

#endif
