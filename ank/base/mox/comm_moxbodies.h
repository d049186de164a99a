#ifndef ANK_BASE_COMM_MOXBODIES_H
#define ANK_BASE_COMM_MOXBODIES_H

// Bodies of the load-information daemon's administration requests and the
// master look-up reply. Every text travels as an XDR string of its own
// length. Decoders check each count against the bytes left before they
// allocate; free mode releases what decoding allocated.

#include "qrt_header.h"
#include "xdr.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define MOX_MASTER_NAME_MAX 64

// The reply to the master look-up (request 26). The name buffer keeps room
// for the terminator after 64 characters.
struct masterInfo {
    char hostName[MOX_MASTER_NAME_MAX + 1];
    int32_t number;
    int16_t shortNumber;  // carried as one word
};

// Request 20: count pairs.
struct moxPairs {
    int32_t count;
    char** names;
    char** values;
};
// Request 21: count names.
struct moxNames {
    int32_t count;
    char** names;
};
// Request 22: a name and count pairs.
struct moxNamedPairs {
    char* name;
    int32_t count;
    char** names;
    char** values;
};
// Request 25: one text of at most maximum characters.
struct moxText {
    char* text;
    int32_t maximum;
};

// One host of the host-list reply (request 24): its name and the index of
// its type in the reply's type names.
struct moxHostEntry {
    char* hostName;
    int32_t typeIndex;
};
// The host-list reply: the type names, then one section per host (the
// section's length word lets a daemon append further items to a host).
struct moxHostList {
    int32_t nHosts;
    int32_t nTypes;
    char** typeNames;
    struct moxHostEntry* hosts;
};

int xdr_masterInfo_(XDR* xdrs, void* record, struct QrtHeader* header);
int xdr_moxPairs_(XDR* xdrs, void* record, struct QrtHeader* header);
int xdr_moxNames_(XDR* xdrs, void* record, struct QrtHeader* header);
int xdr_moxNamedPairs_(XDR* xdrs, void* record, struct QrtHeader* header);
// Request 23: record is a char** to one text.
int xdr_moxName_(XDR* xdrs, void* record, struct QrtHeader* header);
int xdr_moxText_(XDR* xdrs, void* record, struct QrtHeader* header);
// record is a struct moxHostList; decoding allocates its arrays.
int xdr_shortHInfoReply_(XDR* xdrs, void* record, struct QrtHeader* header);

#ifdef __cplusplus
}
#endif

#endif
