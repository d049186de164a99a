#ifndef ANK_BASE_MOX_RECORDS_H
#define ANK_BASE_MOX_RECORDS_H

// The records exchanged with the cluster's load-information daemon and
// their coders. A coder encodes, decodes or frees by the stream's operation
// and gives 1 or 0. The header's version is the peer's when a reply is
// decoded, 19 when this library encodes: items an older peer does not know
// are read only from peers new enough, and get their defaults otherwise.
//
// Every count a peer sends is checked against its table's room and against
// the bytes left in the stream before anything is sized from it; a count
// that fails makes the decode fail.
//
// Floats travel as their IEEE-754 bit pattern in xdr_int32.

#include "auth_xdr.h"
#include "mox_xdr.h"

#include <stdint.h>
#include <sys/socket.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    MOX_NAMELEN = 40,
    MOX_HOSTLEN = 64,
    MOX_TEXTLEN = 512,
    MOX_MAXRESOURCES = 256,
    MOX_MAXTYPES = 128,    // type names 0..127; 128 is the unknown type
    MOX_MAXMODELS = 1026,  // model names 0..1025; 1026 is the unknown model
    MOX_UNKNOWN_TYPE = 128,
    MOX_UNKNOWN_MODEL = 1026,
    MOX_ADDRTEXTLEN = 46,
};

typedef char moxName_t[MOX_NAMELEN + 1];

// ---- host information --------------------------------------------------------
struct configSection {
    int32_t nResources;
    int32_t nTypes;
    int32_t nModels;
    moxName_t resourceNames[MOX_MAXRESOURCES];
    moxName_t typeNames[MOX_MAXTYPES];
    moxName_t modelNames[MOX_MAXMODELS];
    float modelFactors[MOX_MAXMODELS];
};
int xdr_configSection_(XDR* xdrs, struct configSection* section, struct QrtHeader* header);

struct hostInfoReq {
    int32_t selection;  // 1 names given, 0 all hosts
    int32_t options;
    char text[MOX_NAMELEN + 1];
    int32_t word;
    char resReq[MOX_TEXTLEN + 1];
    int32_t count;
    char** names;  // decoding: the array is the coder's process-wide slot
};
int xdr_hostInfoReq_(XDR* xdrs, struct hostInfoReq* request, struct QrtHeader* header);

// One host of a host-information reply. The fields after lastWord are the
// reply's per-host items (steps after the host records).
struct shortHInfo {
    char hostName[MOX_HOSTLEN + 1];
    int32_t typeIndex;
    int32_t modelIndex;
    int32_t carried[2];  // word B: the first in bits 15..0, the second in 31..16
    int32_t resourceMask;
    char optText[MOX_TEXTLEN + 1];  // "-" when absent
    float* floats;                  // the reply's float count of them
    int32_t words[5];               // words[0] is the flags word
    int32_t nBitmap;                // words of resource bitmap
    uint32_t* bitmap;
    int32_t lastWord;
    int32_t secondFull;  // the full second carried value
    uint32_t* bitmap2;   // nBitmap words, all 0 from older peers
    int32_t pair[2];
    struct sockaddr_storage address;  // cleared when unknown
    int32_t v18[3];
};
// extra: the reply's float count (int32_t*).
int xdr_shortHInfo(XDR* xdrs, struct shortHInfo* host, struct QrtHeader* header, int32_t* nFloats);
// Set when a decoded host's flags word has bit 2 set.
extern int moxHostFlagMarker_;

struct hostInfoReply {
    int32_t nHosts;
    int32_t nFloats;
    struct configSection section;
    struct shortHInfo* hosts;  // one block with the float arrays
};
// Decoding replaces the block of the previous decode (the coder's slot).
int xdr_hostInfoReply_(XDR* xdrs, struct hostInfoReply* reply, struct QrtHeader* header);

// ---- cluster configuration -----------------------------------------------------
struct resourceDef {
    char name[MOX_NAMELEN + 1];
    char text[256 + 1];
    int32_t valueType;
    int32_t orderType;
    int32_t flags;
    int32_t word;
};
int xdr_resourceDef_(XDR* xdrs, struct resourceDef* resource, struct QrtHeader* header);

struct clusterConfig {
    int32_t nResources;
    struct resourceDef* resources;  // decoding: the coder's slot
    int32_t nTypes;
    moxName_t typeNames[MOX_MAXTYPES];
    int32_t nModels;
    moxName_t modelNames[MOX_MAXMODELS];
    int32_t words[2];
    float modelFactors[MOX_MAXMODELS];
    char modelTexts[MOX_MAXMODELS][128 + 1];
    int32_t modelInts[MOX_MAXMODELS];
};
int xdr_clusterConfig_(XDR* xdrs, struct clusterConfig* config, struct QrtHeader* header);

struct masterAddr {
    char hostName[MOX_HOSTLEN + 1];
    uint8_t addr[4];  // network order
    uint8_t port[2];  // network order
};
int xdr_masterAddr_(XDR* xdrs, struct masterAddr* master, struct QrtHeader* header);

// ---- cluster records ------------------------------------------------------------
struct clusterReq {
    char* resReq;
    int32_t count;
    int32_t options;
    char** names;
};
// Decoding allocates the requirement and the name array; freeing releases them.
int xdr_clusterReq_(XDR* xdrs, struct clusterReq* request, struct QrtHeader* header);

// The ten words: words[6..8] are the resource, type and model masks of peers
// without bitmaps; in the record carrying its own section words[9] is the
// count of its names.
enum { CLREC_RESMASK = 6, CLREC_TYPEMASK = 7, CLREC_MODELMASK = 8, CLREC_NAMECOUNT = 9 };
struct clusterRec {
    char name[MOX_NAMELEN + 1];
    char hostName[MOX_HOSTLEN + 1];
    char thirdName[MOX_NAMELEN + 1];
    int32_t words[10];
    int32_t nAdmins;
    char** adminNames;
    int32_t* adminIds;
    int32_t nResBits;  // bit counts; the bitmaps hold bits / 32 + 1 words, at most bits
    uint32_t* resBits;
    int32_t word6;
    int32_t nTypeBits;
    uint32_t* typeBits;
    int32_t nModelBits;
    uint32_t* modelBits;
    char text[MOX_TEXTLEN + 1];
    char name2[MOX_NAMELEN + 1];
    char name3[MOX_NAMELEN + 1];
    struct configSection* section;  // the extended record's own; none otherwise
    char** names;                   // the extended record's words[9] names
};
int xdr_clusterRec_(XDR* xdrs, struct clusterRec* record, struct QrtHeader* header);
int xdr_clusterRecExt_(XDR* xdrs, struct clusterRec* record, struct QrtHeader* header);
// Releases what a decode allocated in the record.
void freeClusterRec_(struct clusterRec* record);

struct clusterReply {
    int32_t count;
    struct configSection section;
    struct clusterRec* records;
};
int xdr_clusterReply_(XDR* xdrs, struct clusterReply* reply, struct QrtHeader* header);
// Per record the bitmaps, administrator names and ids, then the array.
void freeClusterReply_(struct clusterReply* reply);

struct nameList {
    int32_t count;
    char** names;  // decoding allocates; freeing releases
};
int xdr_nameList_(XDR* xdrs, struct nameList* list, struct QrtHeader* header);

// ---- shared resources (decoding allocates; XDR_FREE releases) ---------------------
struct sharedResourceReq {
    int32_t count;
    int32_t word;
    char** names;
    char* host;
};
int xdr_sharedResourceReq_(XDR* xdrs, struct sharedResourceReq* request, struct QrtHeader* header);
struct sharedResourceValue {
    char* value;
    int32_t nHosts;
    char** hosts;
};
int xdr_sharedResourceValue_(XDR* xdrs, struct sharedResourceValue* value, struct QrtHeader* header);
struct sharedResource {
    char* name;
    int32_t nValues;
    struct sharedResourceValue* values;
};
int xdr_sharedResource_(XDR* xdrs, struct sharedResource* resource, struct QrtHeader* header);
struct sharedResourceReply {
    int32_t count;
    int32_t word;
    struct sharedResource* resources;
};
int xdr_sharedResourceReply_(XDR* xdrs, struct sharedResourceReply* reply, struct QrtHeader* header);

// ---- small records -------------------------------------------------------------------
struct confEntry {
    char name[256 + 1];
    int32_t length;
    char* value;     // none when length is 0 or less
    int32_t count;   // -1 from peers before version 18
    char** values;
};
int xdr_confEntry_(XDR* xdrs, struct confEntry* entry, struct QrtHeader* header);

struct stringList {
    int32_t count;
    char** items;  // count texts; for the pair coders 2 x count
};
int xdr_stringPairs_(XDR* xdrs, struct stringList* pairs, struct QrtHeader* header);
int xdr_stringList_(XDR* xdrs, struct stringList* list, struct QrtHeader* header);
struct keyedPairs {
    char* key;
    struct stringList pairs;
};
int xdr_keyedPairs_(XDR* xdrs, struct keyedPairs* record, struct QrtHeader* header);
int xdr_oneString_(XDR* xdrs, char** text, struct QrtHeader* header);

struct nameValue {
    char name[MOX_HOSTLEN + 1];
    int32_t value;
};
int xdr_nameValue_(XDR* xdrs, struct nameValue* item, struct QrtHeader* header);
struct nameValueList {
    int32_t count;
    char text[MOX_TEXTLEN + 1];  // only in the text form
    struct nameValue* items;     // decoding allocates; freeing releases
};
int xdr_nameValueList_(XDR* xdrs, struct nameValueList* list, struct QrtHeader* header);
int xdr_textNameValueList_(XDR* xdrs, struct nameValueList* list, struct QrtHeader* header);

struct loadRow {
    char name[MOX_HOSTLEN + 1];
    int32_t* ints;  // nCols / 32 + 2
    float* floats;  // nCols
};
// extra: the matrix's column count (int32_t*).
int xdr_loadRow_(XDR* xdrs, struct loadRow* row, struct QrtHeader* header, int32_t* nCols);
struct loadMatrix {
    int32_t nRows;
    int32_t nCols;
    moxName_t* colNames;
    struct loadRow* rows;
    int32_t word;    // version 5 on, else 0
    uint32_t word2;  // version 13 on, else 0
};
// Decoding allocates; freeing releases.
int xdr_loadMatrix_(XDR* xdrs, struct loadMatrix* matrix, struct QrtHeader* header);

struct userId {
    int32_t first;  // not on the wire
    int32_t second;
    uint32_t third;
    int32_t uid;
    char userName[MOX_NAMELEN + 1];  // from peers before version 9: the uid's name
};
int xdr_userId_(XDR* xdrs, struct userId* record, struct QrtHeader* header);

struct strTwoBlobs {
    char* text;
    uint32_t len1;
    char blob1[64];
    uint32_t len2;
    char blob2[64];
};
int xdr_strTwoBlobs_(XDR* xdrs, struct strTwoBlobs* record, struct QrtHeader* header);

// The two-blob record followed by the sender's authentication record.
struct strTwoBlobsAuth {
    struct strTwoBlobs blobs;
    struct QrtAuthRecord auth;
};
// Decoding allocates the text (and kind-2 authentication data); freeing
// releases both.
int xdr_strTwoBlobsAuth_(XDR* xdrs, struct strTwoBlobsAuth* record, struct QrtHeader* header);

struct wordRecord {
    int32_t first;
    int32_t second;
};
int xdr_secondWord_(XDR* xdrs, struct wordRecord* record, struct QrtHeader* header);
struct twoStrings {
    int32_t first;
    char* second;
    char* third;
};
int xdr_twoStrings_(XDR* xdrs, struct twoStrings* record, struct QrtHeader* header);
int xdr_shortOpq_(XDR* xdrs, uint16_t* field, struct QrtHeader* header);
int xdr_longOpq_(XDR* xdrs, uint32_t* field, struct QrtHeader* header);

#ifdef __cplusplus
}
#endif

#endif
