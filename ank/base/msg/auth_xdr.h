#ifndef ANK_BASE_AUTH_XDR_H
#define ANK_BASE_AUTH_XDR_H

// The authentication record that may follow a message header, the
// authentication text, and the small record codecs of the message layer.

#include "qrt_header.h"
#include "xdr.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QRT_AUTH_NAME 40
#define QRT_AUTH_DATA 4096
#define QRT_KTEXT_DATA 1252

struct QrtAuthRecord {
    int32_t uid;
    int32_t gid;
    char userName[QRT_AUTH_NAME];
    int32_t kind;
    int32_t length;             // kinds 2, 3 and 4
    char* data;                 // kind 2, owned
    char inlineData[QRT_AUTH_DATA];  // kinds 3 and 4
    int32_t value;              // other kinds
    int32_t options;            // -1 when a version below 6 sent none
};

struct QrtKText {
    int32_t length;
    char data[QRT_KTEXT_DATA];
    int32_t trailing;  // 0 after decoding
};

struct QrtShortsRecord {
    int32_t first;
    int16_t shorts[5];
    int32_t words[4];
};

struct QrtCounted {
    uint32_t size;
    char* bytes;
};

struct QrtTagList {
    int32_t count;
    struct {
        int32_t tag;
        char* text;
    } * pairs;  // the caller provides the room
};

// Flags bit 0: second string present, bit 1: third.
struct QrtTripleEntry {
    int32_t flags;
    char* first;
    char* second;
    char* third;
};

struct QrtTripleList {
    int32_t count;
    char* name;
    struct QrtTripleEntry* entries;
};

// The four header words as the wire carries them.
void packMsgHeader_(uint32_t* words, const struct QrtHeader* header);
int xdr_authRecord_(XDR* xdrs, struct QrtAuthRecord* record, struct QrtHeader* header);
int authRecordSize_(const struct QrtAuthRecord* record);
int xdr_ktext(XDR* xdrs, struct QrtKText* text);
int xdr_shortsRecord_(XDR* xdrs, struct QrtShortsRecord* record);
int xdr_counted_(XDR* xdrs, struct QrtCounted* block);
int tagListAppend_(struct QrtTagList* list, int32_t tag, const char* text);
int xdr_tagList_(XDR* xdrs, struct QrtTagList* list);
void tagListFree_(struct QrtTagList* list);
int xdr_tripleEntry_(XDR* xdrs, struct QrtTripleEntry* entry);
int xdr_tripleList_(XDR* xdrs, struct QrtTripleList* list, struct QrtHeader* header);
int tripleSize_(const struct QrtTripleEntry* entry);
int tripleListSize_(const struct QrtTripleList* list);

#ifdef __cplusplus
}
#endif

#endif
