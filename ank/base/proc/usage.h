#ifndef ANK_BASE_USAGE_H
#define ANK_BASE_USAGE_H

// The two usage records the process layer exchanges: the floating record of
// one process (19 values) and the usage of a job, with their text, sum,
// pipe and XDR forms.

#include "qrt_header.h"
#include "xdr.h"

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// The floating record: 19 values, -1 until filled. Value 1 user time, 2
// system time (seconds), 3 memory, 10 swap (KB or the unit for limits).
#define QRT_RUSAGE_COUNT 19
typedef struct qrtRusage {
    double value[QRT_RUSAGE_COUNT];
} qrtRusage;

typedef struct PidInfo {
    int pid;
    int ppid;
    int pgid;
    int jobid;
} PidInfo;

// The usage of a job; the record owns both arrays.
typedef struct JobRusage {
    int mem;
    int swap;
    int utime;
    int stime;
    int npids;
    PidInfo* pidInfo;
    int npgids;
    int* pgid;
    int nthreads;
} JobRusage;

void initRusage_(qrtRusage* usage);
// " %1.6f %1.6f %1.0f ..." (19 values); characters written.
int printRusage_(FILE* stream, const qrtRusage* usage);
// Values read; *consumed the characters they took.
int scanRusage_(const char* text, qrtRusage* usage, int* consumed);
// Per value: the sum when both are known, else the larger. The first record.
qrtRusage* addRusage_(qrtRusage* into, const qrtRusage* added);
// Every one of the 18 words -1.
int* initUnsetWords_(int* words);
// Releases both arrays and clears the counts.
void freeJobRusage_(JobRusage* usage);

// The pipe form: little-endian 32-bit words mem, swap, utime, stime, npids,
// {pid, pgid} per entry, npgids, the ids, nthreads; announced with
// S = 16 * npids + 4 * npgids + 36 bytes, the tail up to S being padding.
int jobRusagePipeSize_(const JobRusage* usage);
// Writes the pipe form into buffer (room for jobRusagePipeSize_ bytes). 0.
int setJRusageToBuf(const JobRusage* usage, char* buffer);
// Reads size bytes of pipe form; counts that do not fit in size fail. 0 or
// -1 (allocation or a malformed buffer).
int setBufToJRusage(JobRusage* usage, const char* buffer, int size);

int xdr_uint_(XDR* xdrs, uint32_t* value);
// {high = sign, low}; decoding saturates to the 32-bit signed range.
int xdr_intAs64_(XDR* xdrs, int32_t* value);
// The 19 values, each as a 64-bit word.
int xdr_rusage_(XDR* xdrs, qrtRusage* usage);
int xdr_pidEntry_(XDR* xdrs, PidInfo* entry);
// nthreads is not carried.
int xdr_JobRusage_(XDR* xdrs, JobRusage* usage, struct QrtHeader* header);
// nthreads too unless header gives a version below 13.
int xdr_JobRusageV_(XDR* xdrs, JobRusage* usage, struct QrtHeader* header);
int JobRusageSize_(const JobRusage* usage);

#ifdef __cplusplus
}
#endif

#endif
