#ifndef ANK_BASE_MOXCLIENT_H
#define ANK_BASE_MOXCLIENT_H

// Rules of the load-information client that do not depend on its
// transports: the reply-code map, the ISV flag and the attempt count.

#ifdef __cplusplus
extern "C" {
#endif

// Header flag of a request sent in ISV mode.
#define MOX_ISV_FLAG 0x1

// Sets qserrno from a daemon's reply code (10000 + code when unmapped).
void setErrFromMoxReply_(int replyCode);
// QRT_ISV_MODE, or null when unset.
const char* getISVMode_(void);
// 1 when requests of the code carry the ISV flag in ISV mode.
int isISVRequest_(int opCode);
// MOX_ISV_FLAG when the request goes out in ISV mode (a non-empty
// QRT_ISV_MODE and a code of isISVRequest_), else 0.
unsigned moxIsvFlagFor_(int opCode);
// Attempts per request from QRT_MOX_API_NTRIES (digits, 1..65535; else 1),
// computed and logged once per process.
int getRetryNum(void);

#ifdef __cplusplus
}
#endif

#endif
