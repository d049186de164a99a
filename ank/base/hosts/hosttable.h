#ifndef ANK_BASE_HOSTTABLE_H
#define ANK_BASE_HOSTTABLE_H

// A process-wide table of known hosts: under its canonical name each host
// carries an index and two further values, all -1 until set, and an index
// list (newest first) answers which host has a given index. Unguarded: one
// thread, or callers serialise.

#include "hashtab.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HOST_TABLE_MAX_LISTED 256

typedef struct hostRecord {
    int index;
    int second;
    int third;
} hostRecord;

typedef struct hostListEntry {
    char* hostName;  // the table's key, not a copy
    int index;
    int second;
} hostListEntry;

hTab* hostTableInit_(void);
// Forgets the index list; its nodes are not freed.
void hostIndexListReset_(void);
// Adds or finds the name (stored as given); index and second are stored
// unless -1, third unless negative. 0.
int hostTableSet_(const char* hostName, int index, int second, int third);
// Pushes {index, name} on the index list; the name is kept, not copied.
// Ends the process when memory runs out.
void hostIndex_(char* hostName, int index);
// Removes the newest node of the index: 0, or -1 when none has it.
int hostIndexRemove_(int index);
// 0 with the name copied, -1 with "QRT_HOST_NULL" copied (nothing without a buffer).
int hostNameOfIndex_(int index, char* buffer);
// The look-ups below go through the canonical name of the host.
hostRecord* hostTableFind_(const char* hostName);
int hostTableGet2_(const char* hostName, int pair[2]);
int hostTableGet3_(const char* hostName);
hostRecord* hostTableSet3_(const char* hostName, int value);
int hostTableHas_(const char* hostName);
int hostTableRemove_(const char* hostName);
// At most HOST_TABLE_MAX_LISTED hosts in walk order, in static arrays that
// the next call overwrites.
int hostTableList_(hostListEntry** list);
char** hostTableNames_(void);

#ifdef __cplusplus
}
#endif

#endif
