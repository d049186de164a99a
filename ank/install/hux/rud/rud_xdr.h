#ifndef ANK_INSTALL_HUX_RUD_XDR_H
#define ANK_INSTALL_HUX_RUD_XDR_H

// The record codecs of the orchestration client: the contract every codec
// follows, the shared building blocks (texts, 64-bit values, typed values,
// attributes, host slots, length-prefixed sub-records, the request writer),
// the container specification and the name tables.
//
// Contract: a codec takes (stream, record, header) and gives 1 or 0; the
// stream's operation decides encode, decode or free; the header is the one
// of the message the record travels in (its version gates newer fields) and
// is passed down to sub-records. Texts and arrays are heap-owned by their
// record. A decode that fails part-way releases what it built (the record
// is left zero): no caller ever gets a half-built record. Free mode
// releases everything and leaves counts 0 and pointers null.
//
// Decoding never trusts the peer's lengths: a count or length larger than
// the bytes left fails before anything is allocated, and a sub-record whose
// length is below 4 or below what its body used fails.
//
// This library and the single-host orchestration library export some of
// the same C names with other records: no program links both, nor the base
// library (whose rud_errno this one uses) with the single-host one.

#include "ank/base/rud/packet_header.h"
#include "ank/base/support/rud_log.h"
#include "ank/base/xdr/xdr.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*rudxdrproc_t)(XDR* xdrs, void* record, PacketHeader* header);
// A codec that also takes the extra argument of xdr_sized_.
typedef int (*rudxdrprocx_t)(XDR* xdrs, void* record, PacketHeader* header, void* extra);

// Text: length, characters, padding. A missing text goes as the empty one;
// an empty text decodes to "" (never to null).
int xdr_rudstring_(XDR* xdrs, char** text);
// 64-bit values as two words, the LOW word first (the reverse of xdr_hyper).
int xdr_rud_u64_(XDR* xdrs, uint64_t* value);
int xdr_rud_i64_(XDR* xdrs, int64_t* value);
// A 32-bit value carried as a 64-bit one (low word, sign extension).
int xdr_rud_long_(XDR* xdrs, int32_t* value);
// Length-prefixed sub-record: L (counting its own 4 bytes), the body; the
// reader continues at the length word's position + L, skipping fields it
// does not know. extra, when given, goes to the codec (an rudxdrprocx_t).
int xdr_sized_(XDR* xdrs, void* record, PacketHeader* header, rudxdrproc_t codec, void* extra);
// Writes header and body into an encode stream: version 5, length = body
// bytes. 1 or 0.
int xdr_request_(XDR* xdrs, void* body, PacketHeader* header, rudxdrproc_t codec);
// Runs the codec on a freeing stream.
void xdr_free_(rudxdrproc_t codec, void* record, PacketHeader* header);

// For codecs: when decoding, the record built so far is released (the codec
// run in free mode); always 0.
int rudDecodeFailed_(XDR* xdrs, rudxdrproc_t codec, void* record, PacketHeader* header);
// For decoders: whether count elements of at least elementBytes each can
// still be in the stream (never for a negative count).
int rudCountFits_(XDR* xdrs, int32_t count, uint32_t elementBytes);
// Decodes a count and allocates a zeroed array for it (null for 0 or less);
// encodes or frees nothing itself. 1 or 0.
int rudDecodeArray_(XDR* xdrs, int32_t* count, void** array, uint32_t elementSize, uint32_t minimumWireBytes);

enum {
    RUD_VALUE_CHAR = 1,
    RUD_VALUE_UCHAR = 2,
    RUD_VALUE_SHORT = 3,
    RUD_VALUE_USHORT = 4,
    RUD_VALUE_INT = 5,
    RUD_VALUE_UINT = 6,
    RUD_VALUE_INT64 = 7,
    RUD_VALUE_UINT64 = 8,
    RUD_VALUE_FLOAT = 9,
    RUD_VALUE_DOUBLE = 10,
    RUD_VALUE_BOOL = 11,
    RUD_VALUE_LONG = 12,
    RUD_VALUE_STRING = 13
};

typedef struct rud_value_t {
    int32_t type;
    union {
        char c;
        unsigned char uc;
        int16_t s;
        uint16_t us;
        int32_t i;
        uint32_t ui;
        int64_t i64;
        uint64_t u64;
        float f;
        double d;
        int32_t b;
        int32_t l;
        char* str;  // the only value that owns memory
    } value;
} rud_value_t;

typedef struct rud_attr_t {
    char* name;
    rud_value_t value;
} rud_attr_t;

typedef struct rud_attrlist_t {
    int32_t count;
    rud_attr_t* attrs;
} rud_attrlist_t;

typedef struct rud_hostslots_t {
    char* hostName;
    int32_t slots;
} rud_hostslots_t;

typedef struct rud_rlimit_t {
    int64_t soft;  // -1: unlimited
    int64_t hard;
} rud_rlimit_t;

enum {
    RUD_RLIMIT_CPU = 0,
    RUD_RLIMIT_FSIZE,
    RUD_RLIMIT_DATA,
    RUD_RLIMIT_STACK,
    RUD_RLIMIT_CORE,
    RUD_RLIMIT_RSS,
    RUD_RLIMIT_NOFILE,
    RUD_RLIMIT_AS,
    RUD_RLIMIT_COUNT
};

typedef struct rud_containerSpec_t {
    char* command;
    char* user;
    int32_t option;
    char* directory;
    int32_t envCount;
    char** env;  // "NAME=value"
    rud_rlimit_t limits[RUD_RLIMIT_COUNT];
    char* extraText;
    int32_t extraTime;
} rud_containerSpec_t;

int xdr_rud_value_(XDR* xdrs, rud_value_t* value, PacketHeader* header);
int xdr_rud_attr_(XDR* xdrs, rud_attr_t* attr, PacketHeader* header);
int xdr_rud_attrlist_(XDR* xdrs, rud_attrlist_t* list, PacketHeader* header);
int xdr_rud_hostslots_(XDR* xdrs, rud_hostslots_t* slots, PacketHeader* header);
int xdr_rud_rlimit_(XDR* xdrs, rud_rlimit_t* limit, PacketHeader* header);
// By pointer: decoding allocates the specification, free mode releases it.
int xdr_rud_containerSpec_(XDR* xdrs, rud_containerSpec_t** spec, PacketHeader* header);

// A zeroed specification with every limit unlimited; null with rud_errno 2.
rud_containerSpec_t* rud_create_containerSpec(void);
void rud_init_containerSpec(rud_containerSpec_t* spec);
void rud_free_containerSpec(rud_containerSpec_t* spec);

// Upper bounds of the encoded sizes, to size request buffers.
int rudSizeString_(const char* text);
int rudSizeValue_(const rud_value_t* value);
int rudSizeAttr_(const rud_attr_t* attr);
int rudSizeAttrList_(const rud_attrlist_t* list);
int rudSizeHostSlots_(const rud_hostslots_t* slots);
int rudSizeRlimit_(const rud_rlimit_t* limit);
int rudSizeContainerSpec_(const rud_containerSpec_t* spec);

// Names.
const char* rud_strrlimit(int index);
int rud_rlimitbyname(const char* name);
const char* rud_strcontainerstate(int state);
const char* rud_strhoststatus(int status);
// The texts of the set reason bits joined by "; ", or "None"; one buffer
// the next call overwrites.
const char* hostsbit2str(int bits);
const char* rud_strexitreason(int reason);
int rud_samehost(const char* name, const char* other);
int rud_portfromaddr(const char* address, int kind, int defaultPort);

#ifdef __cplusplus
}
#endif

#endif
