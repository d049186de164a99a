#ifndef ANK_INSTALL_HUX_RUD_RECORDS_H
#define ANK_INSTALL_HUX_RUD_RECORDS_H

// The records of registration, allocation, containers and the four events.
// Codecs follow the contract of rud_xdr.h; "by pointer" codecs take the
// address of the record pointer.

#include "ank/install/hux/rud/rud_xdr.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct rud_clientreg_t {
    char* name;
    char* description;
    void* handlers;  // the client's event handlers; never sent
    int32_t flags;   // 0x2: time to live set; 0x4: re-registering
    int32_t timeToLive;
} rud_clientreg_t;

typedef struct rud_allocreq_t {
    char* clientName;
    char* consumer;
    char* resourceGroup;
    char* resReq;
    int32_t minSlots;
    int32_t maxSlots;
    int32_t option;
    int32_t option2;
} rud_allocreq_t;

typedef struct rud_allocreply_t {
    char* allocId;
    char* consumer;
    int32_t hostCount;
    rud_hostslots_t* hosts;
    rud_attrlist_t* hostAttrs;  // one list per host
    char* clientName;
} rud_allocreply_t;

typedef struct rud_reclaimentry_t {
    char* allocId;
    char* consumer;
    int32_t hostCount;
    rud_hostslots_t* hosts;
    int32_t flag;
} rud_reclaimentry_t;

typedef struct rud_allocreclaim {
    int32_t count;
    rud_reclaimentry_t* entries;
    char* clientName;
    int32_t timeout;
} rud_allocreclaim;

typedef struct rud_reclaimlist_t {
    int32_t count;
    rud_reclaimentry_t* entries;
    int32_t* words;  // one per entry
} rud_reclaimlist_t;

typedef struct rud_containerstatechg_t {
    char* containerId;
    int32_t state;
    char* allocId;
    char* clientName;
    int32_t exitStatus;
    int32_t exitReason;
} rud_containerstatechg_t;

typedef struct rud_hoststatechange_t {
    char* hostName;
    int32_t state;
    char* allocId;
    char* clientName;
    char* consumer;
    int32_t slots;
} rud_hoststatechange_t;

typedef struct rud_startreq_t {
    char* allocId;
    char* hostName;
    char* containerName;
    rud_containerSpec_t* spec;
    int32_t flags;
    char* text;
    int32_t dataLength;
    char* data;
    int32_t trailing;  // on the wire from header version 5
} rud_startreq_t;

typedef struct rud_startreply_t {
    char* containerId;
    int32_t words[3];
} rud_startreply_t;

typedef struct rud_signalreq_t {
    char* containerId;
    int32_t signal;
    int32_t option;
} rud_signalreq_t;

typedef struct rud_text_t {
    char* text;
} rud_text_t;

typedef struct rud_releasereq_t {
    char* allocId;
    int32_t hostCount;
    rud_hostslots_t* hosts;
    int32_t flag;
} rud_releasereq_t;

typedef struct rud_allocinfo_t {
    char* allocId;
    rud_allocreq_t* request;
    int32_t hostCount;
    rud_hostslots_t* hosts;
    rud_attrlist_t* hostAttrs;
    int32_t textCount;
    char** texts;
    char* textA;
    char* textB;
} rud_allocinfo_t;

typedef struct rud_allocinfolist_t {
    int32_t count;
    rud_allocinfo_t* allocs;
} rud_allocinfolist_t;

typedef struct rud_procentry_t {
    int32_t words[4];
} rud_procentry_t;

typedef struct rud_procinfo_t {
    int32_t words[4];  // -1 when unknown
    int32_t entryCount;
    rud_procentry_t* entries;
    int32_t wordCount;
    int32_t* wordList;
    int32_t lastWord;
} rud_procinfo_t;

enum { RUD_USAGE_COUNT = 19 };
typedef struct rud_usage_t {
    double values[RUD_USAGE_COUNT];  // -1.0 when unknown
} rud_usage_t;

typedef struct rud_containerinfo_t {
    char* containerId;
    int32_t state;
    char* text1;
    char* allocId;
    char* text3;
    int32_t long1;
    int32_t long2;
    char* text4;
    rud_containerSpec_t* spec;
    int32_t word1;
    int32_t word2;
    char* text5;
    int32_t words3to6[4];
    int32_t exitStatus;
    int32_t exitReason;
    rud_procinfo_t procInfo;
    rud_usage_t usage;
    char* text6;
} rud_containerinfo_t;

typedef struct rud_containerinfolist_t {
    int32_t count;
    rud_containerinfo_t* containers;
} rud_containerinfolist_t;

int xdr_rud_clientreg_(XDR* xdrs, rud_clientreg_t* reg, PacketHeader* header);
int xdr_rud_allocreq_(XDR* xdrs, rud_allocreq_t* req, PacketHeader* header);
int xdr_rud_allocreply_(XDR* xdrs, rud_allocreply_t* reply, PacketHeader* header);
int xdr_rud_reclaimentry_(XDR* xdrs, rud_reclaimentry_t* entry, PacketHeader* header);
int xdr_rud_allocreclaim_(XDR* xdrs, rud_allocreclaim* reclaim, PacketHeader* header);
int xdr_rud_reclaimlist_(XDR* xdrs, rud_reclaimlist_t* list, PacketHeader* header);
int xdr_rud_containerstatechg_(XDR* xdrs, rud_containerstatechg_t* change, PacketHeader* header);
int xdr_rud_hoststatechange_(XDR* xdrs, rud_hoststatechange_t* change, PacketHeader* header);
int xdr_rud_startreq_(XDR* xdrs, rud_startreq_t** req, PacketHeader* header);  // by pointer
int xdr_rud_startreply_(XDR* xdrs, rud_startreply_t** reply, PacketHeader* header);  // by pointer
int xdr_rud_signalreq_(XDR* xdrs, rud_signalreq_t** req, PacketHeader* header);  // by pointer
int xdr_rud_text_(XDR* xdrs, rud_text_t** text, PacketHeader* header);  // by pointer
int xdr_rud_releasereq_(XDR* xdrs, rud_releasereq_t* req, PacketHeader* header);
int xdr_rud_allocinfo_(XDR* xdrs, rud_allocinfo_t* info, PacketHeader* header);
int xdr_rud_allocinfolist_(XDR* xdrs, rud_allocinfolist_t* list, PacketHeader* header);
int xdr_rud_procinfo_(XDR* xdrs, rud_procinfo_t* info, PacketHeader* header);
int xdr_rud_usage_(XDR* xdrs, rud_usage_t* usage, PacketHeader* header);
int xdr_rud_containerinfo_(XDR* xdrs, rud_containerinfo_t* info, PacketHeader* header);
int xdr_rud_containerinfolist_(XDR* xdrs, rud_containerinfolist_t* list, PacketHeader* header);

// Release functions.
void rud_free_allocreq(rud_allocreq_t* req);
void rud_free_startreq(rud_startreq_t* req);
void rud_free_startreply(rud_startreply_t* reply);
void rud_free_text(rud_text_t* text);
void rud_destroy_allocinfo(rud_allocinfo_t* info);
void rud_free_allocinfo_array(rud_allocinfo_t** array, int32_t count);
void rud_destroy_allocinfolist(rud_allocinfolist_t* list);
void rud_destroy_containerinfo(rud_containerinfo_t* info);
void rud_free_containerinfo(rud_containerinfo_t* info);
void rud_destroy_containerinfolist(rud_containerinfolist_t* list);
void rud_destroy_reclaimlist(rud_reclaimlist_t* list);

void rud_init_procinfo(rud_procinfo_t* info);
void rud_init_usage(rud_usage_t* usage);
// Copies the words and fresh copies of both arrays (the target's old arrays
// are released); 0, or -1 when an array cannot be allocated.
int rud_copy_procinfo(rud_procinfo_t* target, const rud_procinfo_t* source);

// Upper bounds of the encoded sizes of the records the client sends.
int rudSizeClientReg_(const rud_clientreg_t* reg);
int rudSizeAllocReq_(const rud_allocreq_t* req);
int rudSizeStartReq_(const rud_startreq_t* req);
int rudSizeSignalReq_(const rud_signalreq_t* req);
int rudSizeReleaseReq_(const rud_releasereq_t* req);
int rudSizeReclaimEntry_(const rud_reclaimentry_t* entry);
int rudSizeReclaimList_(const rud_reclaimlist_t* list);
int rudSizeProcInfo_(const rud_procinfo_t* info);
int rudSizeContainerInfo_(const rud_containerinfo_t* info);

// Event message types and their opcodes.
enum {
    RUD_EVENT_ALLOCREPLY = 1,  // opcode 27
    RUD_EVENT_RECLAIM = 2,     // opcode 26
    RUD_EVENT_CONTAINER = 3,   // opcode 51
    RUD_EVENT_HOST = 4         // opcode 52
};
// Each decodes a new record (null on failure).
rud_allocreply_t* decodeAllocReplyEvent_(XDR* xdrs, PacketHeader* header);
rud_allocreclaim* decodeReclaimEvent_(XDR* xdrs, PacketHeader* header);
rud_containerstatechg_t* decodeContainerEvent_(XDR* xdrs, PacketHeader* header);
rud_hoststatechange_t* decodeHostEvent_(XDR* xdrs, PacketHeader* header);
// The message type of an event opcode (0 for others).
int eventTypeOfOpcode_(int32_t opCode);
// Decodes the event the header's opcode names into a new record; its type
// in *type. Null on failure or for other opcodes.
void* decodeEvent_(XDR* xdrs, PacketHeader* header, int* type);
// Releases a record decodeEvent_ gave.
void freeEvent_(int type, void* record);

#ifdef __cplusplus
}
#endif

#endif
