#ifndef ANK_INSTALL_HUX_RUD_QUERY_H
#define ANK_INSTALL_HUX_RUD_QUERY_H

// Query and administration records: identity, host information, text
// lists, the small records, record lists and the decoders of operations 2
// and 12. Codecs follow the contract of rud_xdr.h.

#include "ank/base/containers/hash.h"
#include "ank/install/hux/rud/rud_xdr.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct rud_uname_t {
    char* clusterName;
    char* text2;
    float version;   // major.minor
    uint16_t level;  // on the wire from header version 4
} rud_uname_t;

typedef struct rud_hostquery_t {
    char* resReq;
    int32_t hostCount;
    char** hostNames;  // decoded: one empty slot after the names
} rud_hostquery_t;

typedef struct rud_hostinfo_t {
    char* hostName;
    int32_t status;
    rud_value_t* values;  // one per attribute of the list
} rud_hostinfo_t;

typedef struct rud_hostinfolist_t {
    int32_t attrCount;
    char** attrNames;  // decoded: one empty slot after the names
    int32_t hostCount;
    rud_hostinfo_t* hosts;  // decoded: one empty slot after the rows
} rud_hostinfolist_t;

typedef struct rud_hosttypes_t {
    int32_t count;
    char** types;
} rud_hosttypes_t;

typedef struct rud_namedlist_t {
    char* name;
    int32_t count;
    char** texts;
} rud_namedlist_t;

typedef struct rud_pairlists_t {
    int32_t word;
    int32_t count1;
    char** texts1;
    int32_t* words1;
    int32_t count2;
    char** texts2;
    int32_t* words2;
} rud_pairlists_t;

typedef struct rud_keyvalues_t {
    int32_t count;
    char** keys;
    char** values;
} rud_keyvalues_t;

typedef struct rud_int_t {
    int32_t value;
} rud_int_t;
typedef struct rud_textpair_t {
    char* text1;
    char* text2;
} rud_textpair_t;
typedef struct rud_textint_t {
    char* text;
    int32_t word;
} rud_textint_t;
typedef struct rud_inttext_t {
    int32_t word;
    char* text;
} rud_inttext_t;
typedef struct rud_inttextlist_t {
    int32_t count;
    rud_inttext_t* items;
} rud_inttextlist_t;
typedef struct rud_textinttext_t {
    char* text1;
    int32_t word;
    char* text2;
} rud_textinttext_t;
typedef struct rud_reallocreq_t {
    char* allocId;
    int32_t words[3];
} rud_reallocreq_t;
typedef struct rud_textwordstext_t {
    char* text1;
    int32_t word1;
    int32_t word2;
    char* text2;
} rud_textwordstext_t;
typedef struct rud_role_t {
    char* texts[3];
} rud_role_t;
typedef struct rud_text5_t {
    char* texts[5];
} rud_text5_t;
typedef struct rud_bytes_t {
    int32_t length;
    char* bytes;
} rud_bytes_t;
typedef struct rud_namedbytes_t {
    char* name;
    int32_t length;
    char* bytes;
} rud_namedbytes_t;

typedef struct rud_rolelist_t {
    int32_t count;
    rud_role_t* roles;
} rud_rolelist_t;
typedef struct rud_text5list_t {
    int32_t count;
    rud_text5_t* entries;
} rud_text5list_t;
typedef struct rud_namedslots_t {
    char* path;
    int32_t count;
    rud_hostslots_t* entries;
} rud_namedslots_t;

typedef struct rud_entrydetail_t {
    char* text1;
    char* text2;
    int32_t word1;
    int32_t word2;
    char* text3;
    int32_t pairCount;
    rud_textint_t* pairs;
} rud_entrydetail_t;
typedef struct rud_entry_t {
    char* text1;
    char* text2;
    int32_t word1;
    int32_t word2;
    rud_entrydetail_t* detail;
} rud_entry_t;

typedef struct rud_consumer_t {
    char* name;
    int32_t count1;
    char** list1;
    int32_t count2;
    char** list2;
    int32_t count3;
    char** list3;
    char* text;
    int32_t word1;
    int32_t word2;
} rud_consumer_t;

typedef struct rud_kindentry_t {
    int32_t kind;
    char* text1;
    int32_t word1;
    int32_t word2;
    char* text2;
    char* text3;
    int32_t pairCount;
    rud_textpair_t* pairs;
} rud_kindentry_t;

typedef struct rud_op2data_t {
    int32_t word1;
    double double1;
    int32_t words2to4[3];
    double double2;
    int32_t words5to9[5];
} rud_op2data_t;
typedef struct rud_op2member_t {
    char* text1;
    char* text2;
    rud_op2data_t* data;  // or null
    int32_t word;
} rud_op2member_t;
typedef struct rud_op2entry_t {
    char* text1;
    char* text2;
    int32_t word;
    int32_t memberCount;
    rud_op2member_t* members;
} rud_op2entry_t;
typedef struct rud_op12entry_t {
    char* text1;
    char* text2;
    int32_t words1to3[3];
    char* text3;
    int32_t word4;
} rud_op12entry_t;

int xdr_rud_uname_(XDR* xdrs, rud_uname_t** uname, PacketHeader* header);  // by pointer
int xdr_rud_hostquery_(XDR* xdrs, rud_hostquery_t* query, PacketHeader* header);
// attrCount: the number of values of the row.
int xdr_rud_hostinfo_(XDR* xdrs, rud_hostinfo_t* info, PacketHeader* header, int32_t* attrCount);
int xdr_rud_hostinfolist_(XDR* xdrs, rud_hostinfolist_t* list, PacketHeader* header);
int xdr_rud_hosttypes_(XDR* xdrs, rud_hosttypes_t* types, PacketHeader* header);
int xdr_rud_namedlist_(XDR* xdrs, rud_namedlist_t* list, PacketHeader* header);
int xdr_rud_pairlists_(XDR* xdrs, rud_pairlists_t* lists, PacketHeader* header);
int xdr_rud_keyvalues_(XDR* xdrs, rud_keyvalues_t* pairs, PacketHeader* header);
int xdr_rud_int_(XDR* xdrs, rud_int_t* value, PacketHeader* header);
int xdr_rud_textpair_(XDR* xdrs, rud_textpair_t* pair, PacketHeader* header);
// The pair with its texts given separately; a failed decode releases both.
int xdr_rud_textpair2_(XDR* xdrs, char** text1, char** text2);
int xdr_rud_textint_(XDR* xdrs, rud_textint_t* pair, PacketHeader* header);
int xdr_rud_inttext_(XDR* xdrs, rud_inttext_t* pair, PacketHeader* header);
int xdr_rud_inttextlist_(XDR* xdrs, rud_inttextlist_t* list, PacketHeader* header);
int xdr_rud_textinttext_(XDR* xdrs, rud_textinttext_t* record, PacketHeader* header);
int xdr_rud_reallocreq_(XDR* xdrs, rud_reallocreq_t* req, PacketHeader* header);
int xdr_rud_textwordstext_(XDR* xdrs, rud_textwordstext_t* record, PacketHeader* header);
int xdr_rud_role_(XDR* xdrs, rud_role_t* role, PacketHeader* header);
int xdr_rud_text5_(XDR* xdrs, rud_text5_t* record, PacketHeader* header);
int xdr_rud_bytes_(XDR* xdrs, rud_bytes_t* bytes, PacketHeader* header);
int xdr_rud_namedbytes_(XDR* xdrs, rud_namedbytes_t* bytes, PacketHeader* header);
int xdr_rud_rolelist_(XDR* xdrs, rud_rolelist_t* list, PacketHeader* header);
int xdr_rud_text5list_(XDR* xdrs, rud_text5list_t* list, PacketHeader* header);
int xdr_rud_namedslots_(XDR* xdrs, rud_namedslots_t* slots, PacketHeader* header);
int xdr_rud_entrydetail_(XDR* xdrs, rud_entrydetail_t* detail, PacketHeader* header);
int xdr_rud_entry_(XDR* xdrs, rud_entry_t* entry, PacketHeader* header);
// The record lists of opcodes 72 and 74: the array and its count; a failed
// decode releases the array and clears the pointer.
int xdr_rud_namedslotsarray_(XDR* xdrs, rud_namedslots_t** array, int32_t* count, PacketHeader* header);
int xdr_rud_entryarray_(XDR* xdrs, rud_entry_t** array, int32_t* count, PacketHeader* header);
int xdr_rud_consumer_(XDR* xdrs, rud_consumer_t* consumer, PacketHeader* header);
int xdr_rud_kindentry_(XDR* xdrs, rud_kindentry_t** entry, PacketHeader* header);  // by pointer
// Encode only: entries of a table whose values are inner tables of 32-bit
// values (stored in the value pointers).
int xdr_rud_hashtable_(XDR* xdrs, HashTab* table, PacketHeader* header);

// Operation 2: a new array and its count; no entries give one empty entry
// and count 0. 1 or 0 (no array).
int decodeOp2Reply_(XDR* xdrs, PacketHeader* header, rud_op2entry_t** entries, int32_t* count);
void freeOp2Entries_(rud_op2entry_t* entries, int32_t count);
// Operation 12: a new array and its count; count 0 gives no array, a
// failure no array and count -1.
int decodeOp12Reply_(XDR* xdrs, PacketHeader* header, rud_op12entry_t** entries, int32_t* count);
void freeOp12Entries_(rud_op12entry_t* entries, int32_t count);

// Release functions: each releases what its record owns; the array forms
// release the array too.
void rud_destroy_uname(rud_uname_t* uname);
void rud_destroy_hostinfolist(rud_hostinfolist_t* list);
void rud_destroy_textinttext(rud_textinttext_t* record);
void rud_destroy_role(rud_role_t* role);
void rud_destroy_rolelist(rud_rolelist_t* list);
void rud_destroy_role_array(rud_role_t** roles, int32_t count);
void rud_destroy_text5(rud_text5_t* record);
void rud_destroy_text5list(rud_text5list_t* list);
void rud_destroy_consumer(rud_consumer_t* consumer);
void rud_destroy_inttext(rud_inttext_t* record);
void rud_destroy_text_array(char** texts, int32_t count);
void rud_destroy_inttext_array(rud_inttext_t* records, int32_t count);
void rud_destroy_namedslots(rud_namedslots_t* slots);
void rud_destroy_namedslots_array(rud_namedslots_t* array, int32_t count);
void rud_destroy_entry_array(rud_entry_t* array, int32_t count);
void rud_destroy_entrydetail(rud_entrydetail_t* detail);
void rud_destroy_kindentry(rud_kindentry_t* entry);
void rud_destroy_textwordstext(rud_textwordstext_t* record);

int rudSizeHostQuery_(const rud_hostquery_t* query);
int rudSizeBytes_(const rud_bytes_t* bytes);

#ifdef __cplusplus
}
#endif

#endif
