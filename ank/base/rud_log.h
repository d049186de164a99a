#ifndef ANK_BASE_RUD_LOG_H
#define ANK_BASE_RUD_LOG_H

// What the base library uses of the orchestration client that sits above it
// in the console manager: its logger and debug classes, its per-thread error
// number and texts, the message header of its protocol and its one-time lock
// set-up. They live here, below both, so that neither folder needs the
// other; the orchestration client completes these insides (log files, line
// format, repeat suppression) without a second copy.
//
// This library and the single-host orchestration library are never linked
// into one program: each has its own rud_ error number.

#include "xdr.h"

#include <pthread.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Debug classes of this logger's own mask; the base logger's LC_TRACE (4)
// and LC_COMM (8) are different bits of a different mask.
#define RUD_LC_TRACE 0x1
#define RUD_LC_COMM 0x2

// The process-wide class mask of rud_logMessage (0 until set).
extern uint32_t rud_logclass;

// Logs one line at the level (the levels of logMessage_, qrt_log.h). Least
// form: "<level> <text>" on standard error. errno is unchanged. Always 0.
int rud_logMessage(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The orchestration client's error number, one per thread.
extern __thread int32_t rud_errno;
// The table text for 0 to 94, else "Unknown ANK error".
const char* rud_strerror(int32_t error);

// The header of every orchestration message: seven signed 32-bit words,
// 28 bytes on the wire.
typedef struct PacketHeader {
    int32_t version;  // 5 in every message sent
    int32_t opCode;
    int32_t length;  // body bytes after the header
    int32_t reserved1;
    int32_t status;  // a reply's status: 0, or an error number
    int32_t reserved2;
    int32_t reserved3;
} PacketHeader;

enum { PACKET_HEADER_VERSION = 5, PACKET_HEADER_SIZE = 28 };

// All words 0, version 5.
void initPacketHeader_(PacketHeader* header);
// The seven words in order; no value is checked. 1 or 0.
int xdr_packetHeader_(XDR* xdrs, PacketHeader* header);

// Creates the lock once (the flag records it; creation is serialised
// process-wide) and returns non-zero: the caller then takes the lock.
int initLibLock_(volatile int* initialised, pthread_mutex_t* lock);

#ifdef __cplusplus
}
#endif

#endif
