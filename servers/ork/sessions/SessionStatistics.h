#ifndef SERVERS_ORK_SESSIONS_SESSIONSTATISTICS_H
#define SERVERS_ORK_SESSIONS_SESSIONSTATISTICS_H

#include <ace/CDR_Stream.h>
#include <ace/Time_Value.h>

#include <cstdint>

// What a session's tasks have cost so far, for its history row, the
// director's session query and its journal record (where they stand
// together, in this order). The session's lock guards it.
class SessionStatistics {
public:
    int64_t reruns = 0;
    ACE_Time_Value rerunTime = ACE_Time_Value::zero;
    ACE_Time_Value runTime = ACE_Time_Value::zero;
    uint64_t inputBytes = 0;
    uint64_t outputBytes = 0;
    uint64_t commonDataSize = 0;
    // How long tasks waited before they started.
    ACE_Time_Value pendingTime = ACE_Time_Value::zero;

    // The seven values of the journal record.
    void write(ACE_OutputCDR& out) const {
        out.write_longlong(reruns);
        writeTime(out, rerunTime);
        writeTime(out, runTime);
        out.write_ulonglong(inputBytes);
        out.write_ulonglong(outputBytes);
        out.write_ulonglong(commonDataSize);
        writeTime(out, pendingTime);
    }
    // A time in the journal record: seconds, then microseconds.
    static void writeTime(ACE_OutputCDR& out, const ACE_Time_Value& value) {
        out.write_long(static_cast<ACE_CDR::Long>(value.sec()));
        out.write_long(static_cast<ACE_CDR::Long>(value.usec()));
    }
};

#endif
