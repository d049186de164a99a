#ifndef SERVERS_TEP_DAEMON_INSTANCES_SISYSTEMERROR_H
#define SERVERS_TEP_DAEMON_INSTANCES_SISYSTEMERROR_H

#include <ace/SString.h>

#include <cstdint>

namespace tep {

// The record of a wait that ran out of time: the number the error handling
// sets apart as a time-out (with 0 and 121).
constexpr int32_t SYSTEM_ERROR_TIMED_OUT = 10060;

// The system's text for an error number, "System error: <n>" for a number
// it has no text for, and the empty text for 0.
ACE_CString systemErrorText(int32_t number);

}  // namespace tep

#endif
