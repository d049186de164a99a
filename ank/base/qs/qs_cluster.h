#ifndef ANK_BASE_QS_CLUSTER_H
#define ANK_BASE_QS_CLUSTER_H

// Cluster queries: each asks the cluster's load-information daemon once
// (callMox_) and turns the reply into process-wide public records that stay
// valid until the next call of the same function. Failures give none or a
// negative value with qserrno set: 3 bad arguments, 23 memory, 46 bad host
// name, 51 invalid cluster name, 90 bad resource name; exchange failures
// keep the client's number. One thread at a time.
//
// An index a reply gives outside the configured type or model names yields
// the name "unknown" (model factor 1.0), as the indexes 128 and 1026 do.

#include "ank/base/mox/mox_master.h"
#include "ank/base/mox/mox_records.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One host of qs_gethostinfo's result, in reply order. The list texts are
// owned by the record.
struct hostInfo {
    char hostName[MOX_HOSTLEN + 1];
    char hostType[MOX_NAMELEN + 1];
    char hostModel[MOX_NAMELEN + 1];
    float cpuFactor;
    char optText[MOX_TEXTLEN + 1];  // "-" when absent
    int32_t nFloats;
    float* floats;
    int32_t words[5];  // the reply record's five ints, the flags word first
    char kind;         // 2 when flag bit 3 is set, else flag bit 0
    char flag;         // 1 when flag bit 1 is clear
    int32_t carried[4];  // first carried value, full second, and the two version-15 ints
    int32_t nRes;
    char** resources;
    int32_t nRes2;
    char** resources2;
    char addrText[MOX_ADDRTEXTLEN + 1];
    int32_t v18[3];
};

// One cluster of qs_clusterRecords_'s result.
struct clusterInfo {
    char name[MOX_NAMELEN + 1];
    char hostName[MOX_HOSTLEN + 1];
    char thirdName[MOX_NAMELEN + 1];
    int32_t words[11];  // the ten words and the version-6 int
    char text[MOX_TEXTLEN + 1];
    char name2[MOX_NAMELEN + 1];
    char name3[MOX_NAMELEN + 1];
    int32_t nAdmins;
    int32_t* adminIds;
    char** admins;
    int32_t nResources;
    char** resources;
    int32_t nTypes;
    char** types;
    int32_t nModels;
    char** models;
};

// The hosts named (this host's name goes first in the request) or all
// hosts; resReq none asks without a requirement.
struct hostInfo* qs_gethostinfo(const char* resReq, int* count, char** names, int nNames, int options);
char* qs_gethosttype(const char* host);
char* qs_hostModelOf_(const char* host);
float* qs_ownFactor_(void);
float* qs_hostFactor_(const char* host);

struct clusterConfig* qs_clusterConfig_(void);
// The configuration's resources whose flags have bits 1 and 2 set, ended by
// a null; config none fetches one.
struct resourceDef** qs_selectResources_(struct clusterConfig* config);

struct clusterInfo* qs_clusterRecords_(const char* resReq, int* count, char** names, int nNames, int options);
// 1 a cluster name, 0 not, -1 when the list cannot be fetched.
int isClusterName_(const char* name);
void loadClusterAdmins_(void);
int isClusterAdmin_(const char* user);

// Names shorter than 39 characters; *count in, records out (on a bad name
// the bad name's index); host none is a blank.
struct sharedResource* qs_sharedresourceinfo(char** names, int* count, const char* host);

// 1 when exactly one of the master and this host is a Windows host (type
// names starting with "NT", any case); cached once known.
int isMasterCrossOs_(void);

// Pointers to the names whose bit is set, in index order, in a fresh array
// (*out none when no bit is set); bits beyond the nNames names are not
// looked at. The count, -1 when the array cannot be allocated.
int bitsToNames_(char*** out, int bitCount, const uint32_t* bitmap, const moxName_t* names, int nNames);
int maskToNames_(char*** out, uint32_t mask, const moxName_t* names, int nNames);

#ifdef __cplusplus
}
#endif

#endif
