// Coders of the cluster configuration, the master address and the cluster
// records, and the free of a decoded cluster-records reply.
#include "ank/base/mox/mox_arrays.h"
#include "ank/base/mox/mox_records.h"
#include "ank/base/support/qrt_log.h"

#include <cstdlib>
#include <cstring>

namespace {

// Least wire size of one cluster record: its section's length word, three
// string length words and ten ints.
const int64_t kMinClusterRecBytes = 56;

// Frees separately allocated strings and then the array that held them. Null entries are harmless,
// so a zeroed array that was filled only part way can be passed with its full count.
void freeTexts(char** texts, int32_t count) {
    if (!texts) return;
    for (int32_t i = 0; i < count; ++i) std::free(texts[i]);
    std::free(texts);
}

// (bit count, bitmap of bits / 32 + 1 words but at most bits words).
int bitmapPair(XDR* xdrs, int32_t* bits, uint32_t** map) {
    if (xdrs->x_op == XDR_FREE) {
        std::free(*map);
        *map = nullptr;
        return 1;
    }
    if (xdrs->x_op == XDR_DECODE) *map = nullptr;
    if (!xdr_int(xdrs, bits)) return 0;
    if (*bits < 0) return 0;
    // The quotient plus one yields an extra word at exact multiples: 32 bits travel as 2 words,
    // and so do 33. The cap that follows matters only for 0 bits, where it turns 1 word into 0.
    int32_t words = *bits / 32 + 1;
    if (words > *bits) words = *bits;
    if (xdrs->x_op == XDR_DECODE) {
        // The word count is checked before the allocation, so a corrupt length is refused instead
        // of being allocated. Zero words leave the map null and the loop below idle.
        if (!xdrCountFits_(xdrs, words, 4, INT32_MAX / 8)) return 0;
        if (words > 0 && !(*map = moxarrays::zeroed<uint32_t>(words))) return 0;
    } else if (words > 0 && !*map) {
        return 0;
    }
    for (int32_t i = 0; i < words; ++i)
        if (!xdr_u_int(xdrs, &(*map)[i])) return 0;
    return 1;
}

// Codes the administrator count and then name and id pairs. When decoding, the arrays hang on the
// record as soon as they exist, so a failure can just return 0 and leave the release to the
// caller's freeClusterRec_.
int administrators(XDR* xdrs, clusterRec* record) {
    if (!xdr_int(xdrs, &record->nAdmins)) return 0;
    if (xdrs->x_op == XDR_DECODE) {
        record->adminNames = nullptr;
        record->adminIds = nullptr;
        // An administrator takes at least 8 bytes on the wire: 4 for the name's length word and 4
        // for the id. A refused count is zeroed so that no later walk relies on it.
        if (!xdrCountFits_(xdrs, record->nAdmins, 8, INT32_MAX / 16)) {
            record->nAdmins = 0;
            return 0;
        }
        if (record->nAdmins > 0) {
            record->adminNames = moxarrays::zeroed<char*>(record->nAdmins);
            record->adminIds = moxarrays::zeroed<int32_t>(record->nAdmins);
            if (!record->adminNames || !record->adminIds) return 0;
        }
    } else if (record->nAdmins > 0 && (!record->adminNames || !record->adminIds)) {
        return 0;
    }
    for (int32_t i = 0; i < record->nAdmins; ++i)
        if (!xdr_stringAlloc_(xdrs, &record->adminNames[i]) || !xdr_int(xdrs, &record->adminIds[i])) return 0;
    return 1;
}

// Both record layouts start with this part. It must run before extSectionAndNames, which takes its
// name count from the words read here.
int recordHead(XDR* xdrs, clusterRec* record) {
    if (!xdr_strIn_(xdrs, record->name, MOX_NAMELEN) || !xdr_strIn_(xdrs, record->hostName, MOX_HOSTLEN) ||
        !xdr_strIn_(xdrs, record->thirdName, MOX_NAMELEN))
        return 0;
    for (int32_t& word : record->words)
        if (!xdr_int(xdrs, &word)) return 0;
    return 1;
}

// Decoding starts from a record that owns nothing, so that a failure part
// way frees exactly what was allocated.
void clearForDecode(clusterRec* record) { std::memset(record, 0, sizeof(*record)); }

// Adapts the typed coder to the callback signature of xdr_lenPrefixed_. The cast is unchecked, so
// the pointer handed over with this callback must be a configSection; the two adapters below have
// the same rule for their types.
int sectionConfig(XDR* xdrs, void* section, QrtHeader* header, void*) {
    return xdr_configSection_(xdrs, static_cast<configSection*>(section), header);
}
int sectionClusterRec(XDR* xdrs, void* record, QrtHeader* header, void*) {
    return xdr_clusterRec_(xdrs, static_cast<clusterRec*>(record), header);
}
int sectionResourceDef(XDR* xdrs, void* resource, QrtHeader* header, void*) {
    return xdr_resourceDef_(xdrs, static_cast<resourceDef*>(resource), header);
}

// The slots of the array decoders: the previous decode's array is freed
// before the next is made.
resourceDef* g_resourceSlot = nullptr;
// Records of a decoded reply stay valid only until the next reply is decoded, which frees whatever
// this slot holds. Pointer and count must change together, because the count tells how many
// elements own memory.
clusterRec* g_recordSlot = nullptr;
int32_t g_recordSlotCount = 0;

void releaseRecords(clusterRec* records, int32_t count) {
    if (!records) return;
    // The elements' own allocations go first, since they can no longer be reached once the array
    // is freed.
    for (int32_t i = 0; i < count; ++i) freeClusterRec_(&records[i]);
    std::free(records);
}

}  // namespace

// Releases what a record owns but not the record itself, which may be an element of a reply's
// array. The pointers are nulled afterwards, so a second call finds nothing to free.
extern "C" void freeClusterRec_(struct clusterRec* record) {
    if (!record) return;
    freeTexts(record->adminNames, record->nAdmins);
    std::free(record->adminIds);
    std::free(record->resBits);
    std::free(record->typeBits);
    std::free(record->modelBits);
    // The length of names is kept only in this word of the record, so the word must not be changed
    // while the array is alive.
    if (record->names) freeTexts(record->names, record->words[CLREC_NAMECOUNT]);
    std::free(record->section);
    record->adminNames = nullptr;
    record->adminIds = nullptr;
    record->nAdmins = 0;
    record->resBits = record->typeBits = record->modelBits = nullptr;
    record->names = nullptr;
    record->section = nullptr;
}

extern "C" int xdr_resourceDef_(XDR* xdrs, struct resourceDef* resource, struct QrtHeader* header) {
    (void)header;
    return xdr_strIn_(xdrs, resource->name, MOX_NAMELEN) && xdr_strIn_(xdrs, resource->text, 256) &&
           xdr_enum(xdrs, &resource->valueType) && xdr_enum(xdrs, &resource->orderType) &&
           xdr_int(xdrs, &resource->flags) && xdr_int(xdrs, &resource->word);
}

// Resources are a heap array owned through g_resourceSlot, while types and models fill fixed
// tables inside the config. A decoded resource array therefore lasts until the next decode or an
// XDR_FREE, whichever comes first.
extern "C" int xdr_clusterConfig_(XDR* xdrs, struct clusterConfig* config, struct QrtHeader* header) {
    // Without a header the current version is assumed. The version matters only when decoding;
    // encoding writes the full layout whatever the header says.
    const int version = header ? static_cast<int>(header->version) : static_cast<int>(QRT_HEADER_VERSION);
    if (xdrs->x_op == XDR_FREE) {
        // The slot is cleared when it points at this array, otherwise the next decode would free
        // the same memory again.
        if (config->resources == g_resourceSlot) g_resourceSlot = nullptr;
        std::free(config->resources);
        config->resources = nullptr;
        config->nResources = 0;
        return 1;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (!xdr_int(xdrs, &config->nResources)) return 0;
    if (decoding) {
        std::free(g_resourceSlot);
        g_resourceSlot = nullptr;
        if (!moxarrays::decode(xdrs, &config->nResources, &config->resources, 4, INT32_MAX / 512, true)) return 0;
        g_resourceSlot = config->resources;
    } else if (config->nResources > 0 && !config->resources) {
        return 0;
    }
    // From here on ok carries the first failure forward: each later step and loop is skipped, so
    // no count is used that was not read and checked.
    bool ok = true;
    for (int32_t i = 0; ok && i < config->nResources; ++i)
        ok = xdr_lenPrefixed_(xdrs, &config->resources[i], header, sectionResourceDef, nullptr) != 0;
    // A type needs at least its 4-byte length word, a model 8 bytes for its name's length word and
    // its factor. The comparison with the table size stands outside the decoding test, so it also
    // stops an encoder with too large a count.
    ok = ok && xdr_int(xdrs, &config->nTypes) &&
         (!decoding || xdrCountFits_(xdrs, config->nTypes, 4, MOX_MAXTYPES)) && config->nTypes <= MOX_MAXTYPES;
    for (int32_t i = 0; ok && i < config->nTypes; ++i) ok = xdr_strIn_(xdrs, config->typeNames[i], MOX_NAMELEN);
    ok = ok && xdr_int(xdrs, &config->nModels) &&
         (!decoding || xdrCountFits_(xdrs, config->nModels, 8, MOX_MAXMODELS)) && config->nModels <= MOX_MAXMODELS;
    for (int32_t i = 0; ok && i < config->nModels; ++i) ok = xdr_strIn_(xdrs, config->modelNames[i], MOX_NAMELEN);
    ok = ok && xdr_int(xdrs, &config->words[0]) && xdr_int(xdrs, &config->words[1]);
    for (int32_t i = 0; ok && i < config->nModels; ++i) ok = xdr_floatBits_(xdrs, &config->modelFactors[i]);
    // Data before version 8 ends here. The two later model fields get an empty text and 1, and
    // returning now keeps the decoder from reading bytes that belong to whatever follows.
    if (ok && decoding && version < 8) {
        for (int32_t i = 0; i < config->nModels; ++i) {
            config->modelTexts[i][0] = '\0';
            config->modelInts[i] = 1;
        }
        return 1;
    }
    for (int32_t i = 0; ok && i < config->nModels; ++i) ok = xdr_strIn_(xdrs, config->modelTexts[i], 128);
    for (int32_t i = 0; ok && i < config->nModels; ++i) ok = xdr_int(xdrs, &config->modelInts[i]);
    if (!ok && decoding) {
        std::free(config->resources);
        // Slot and config pointer are cleared together, so neither keeps the address of the freed
        // array.
        g_resourceSlot = config->resources = nullptr;
        config->nResources = 0;
        config->nTypes = config->nModels = 0;
    }
    return ok ? 1 : 0;
}

extern "C" int xdr_masterAddr_(XDR* xdrs, struct masterAddr* master, struct QrtHeader* header) {
    (void)header;
    return xdr_strIn_(xdrs, master->hostName, MOX_HOSTLEN) && xdr_opaqueField_(xdrs, master->addr, 4) &&
           xdr_opaqueField_(xdrs, master->port, 2);
}

// The requirement text and the names belong to the request itself, not to a slot as in the
// configuration coder, so a decoded request lasts until it is coded with XDR_FREE.
extern "C" int xdr_clusterReq_(XDR* xdrs, struct clusterReq* request, struct QrtHeader* header) {
    (void)header;
    if (xdrs->x_op == XDR_FREE) {
        std::free(request->resReq);
        freeTexts(request->names, request->count);
        request->resReq = nullptr;
        request->names = nullptr;
        return 1;
    }
    if (xdrs->x_op == XDR_DECODE) {
        // On decode xdr_string allocates only when the pointer is null; a leftover pointer would
        // be taken as a buffer to write into.
        request->resReq = nullptr;
        request->names = nullptr;
    }
    if (xdrs->x_op == XDR_ENCODE)
        return xdr_string(xdrs, &request->resReq, MOX_TEXTLEN) && xdr_int(xdrs, &request->count) &&
               xdr_int(xdrs, &request->options) &&
               xdr_stringArray_(xdrs, request->names, MOX_NAMELEN, request->count);
    // A request that does not decode whole keeps nothing, its requirement text neither.
    const auto fail = [request] {
        std::free(request->resReq);
        std::free(request->names);
        request->resReq = nullptr;
        request->names = nullptr;
        request->count = 0;
        return 0;
    };
    if (!xdr_string(xdrs, &request->resReq, MOX_TEXTLEN) || !xdr_int(xdrs, &request->count) ||
        !xdr_int(xdrs, &request->options) || !xdrCountFits_(xdrs, request->count, 4, INT32_MAX / 8))
        return fail();
    // An empty list is a success with names left null, so readers must go by the count.
    if (request->count == 0) return 1;
    if (!(request->names = moxarrays::zeroed<char*>(request->count))) return fail();
    if (!xdr_stringArray_(xdrs, request->names, MOX_NAMELEN, request->count)) return fail();
    return 1;
}

// Plain record layout, in which each group of fields came with some version. A decoder skips
// groups newer than the header's version, and these keep the zeros of clearForDecode: version 5
// data yields administrators and resource bits, but word6 stays 0.
extern "C" int xdr_clusterRec_(XDR* xdrs, struct clusterRec* record, struct QrtHeader* header) {
    const int version = header ? static_cast<int>(header->version) : static_cast<int>(QRT_HEADER_VERSION);
    if (xdrs->x_op == XDR_FREE) {
        freeClusterRec_(record);
        return 1;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) clearForDecode(record);
    bool ok = recordHead(xdrs, record);
    ok = ok && (version >= 3 || !decoding ? administrators(xdrs, record) : 1);
    ok = ok && (version >= 4 || !decoding ? bitmapPair(xdrs, &record->nResBits, &record->resBits) : 1);
    ok = ok && (version >= 6 || !decoding ? xdr_int(xdrs, &record->word6) : 1);
    ok = ok && (version >= 8 || !decoding ? bitmapPair(xdrs, &record->nTypeBits, &record->typeBits) &&
                                                bitmapPair(xdrs, &record->nModelBits, &record->modelBits)
                                          : 1);
    ok = ok && (version >= 9 || !decoding ? xdr_strIn_(xdrs, record->text, MOX_TEXTLEN) : 1);
    ok = ok && (version >= 11 || !decoding
                    ? xdr_strIn_(xdrs, record->name2, MOX_NAMELEN) && xdr_strIn_(xdrs, record->name3, MOX_NAMELEN)
                    : 1);
    // Clean-up happens in this one place. It works after a failure at any step because the record
    // was zeroed first and each helper stores its allocations in the record.
    if (!ok && decoding) freeClusterRec_(record);
    return ok ? 1 : 0;
}

namespace {

int extSectionAndNames(XDR* xdrs, clusterRec* record, QrtHeader* header) {
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // The section is a separate allocation owned by the record and released by freeClusterRec_,
    // also when a later step fails.
    if (decoding && !(record->section = static_cast<configSection*>(std::calloc(1, sizeof(configSection)))))
        return 0;
    if (!record->section || !xdr_configSection_(xdrs, record->section, header)) return 0;
    const int32_t count = record->words[CLREC_NAMECOUNT];
    if (decoding) {
        if (!xdrCountFits_(xdrs, count, 4, INT32_MAX / 8)) return 0;
        if (count > 0 && !(record->names = moxarrays::zeroed<char*>(count))) return 0;
    } else if (count > 0 && !record->names) {
        return 0;
    }
    if (count > 0 && !xdr_stringArray_(xdrs, record->names, MOX_NAMELEN, count)) {
        // With names nulled here, the caller's freeClusterRec_ does not free the array a second
        // time. When encoding, the array belongs to the caller and is left alone.
        if (decoding) {
            std::free(record->names);
            record->names = nullptr;
        }
        return 0;
    }
    return 1;
}

}  // namespace

// Extended layout, which adds the configuration section and the name list. It differs from the
// plain one in more than that: text is bounded by MOX_NAMELEN and name3 is not carried, so each
// form must be read by its own coder.
extern "C" int xdr_clusterRecExt_(XDR* xdrs, struct clusterRec* record, struct QrtHeader* header) {
    const int version = header ? static_cast<int>(header->version) : static_cast<int>(QRT_HEADER_VERSION);
    if (xdrs->x_op == XDR_FREE) {
        freeClusterRec_(record);
        return 1;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) clearForDecode(record);
    // True for every group when encoding, so the version limits only what is read.
    const auto newer = [&](int since) { return !decoding || version >= since; };
    bool ok = recordHead(xdrs, record);
    ok = ok && (!newer(3) || administrators(xdrs, record));
    ok = ok && (!newer(4) || bitmapPair(xdrs, &record->nResBits, &record->resBits));
    ok = ok && (!newer(6) || xdr_int(xdrs, &record->word6));
    // The section dates from version 5 but travels after word6, which dates from version 6. The
    // calls follow wire order, not version order, and must not be sorted.
    ok = ok && (!newer(5) || extSectionAndNames(xdrs, record, header));
    ok = ok && (!newer(8) || (bitmapPair(xdrs, &record->nTypeBits, &record->typeBits) &&
                              bitmapPair(xdrs, &record->nModelBits, &record->modelBits)));
    ok = ok && (!newer(9) || xdr_strIn_(xdrs, record->text, MOX_NAMELEN));
    ok = ok && (!newer(11) || xdr_strIn_(xdrs, record->name2, MOX_NAMELEN));
    if (!ok && decoding) freeClusterRec_(record);
    return ok ? 1 : 0;
}

// Codes the count, a length-prefixed configuration section and then each record in a
// length-prefixed section of its own.
extern "C" int xdr_clusterReply_(XDR* xdrs, struct clusterReply* reply, struct QrtHeader* header) {
    if (xdrs->x_op == XDR_FREE) {
        freeClusterReply_(reply);
        return 1;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) reply->records = nullptr;
    if (!xdr_int(xdrs, &reply->count) || !xdr_lenPrefixed_(xdrs, &reply->section, header, sectionConfig, nullptr)) {
        if (decoding) reply->count = 0;
        return 0;
    }
    if (decoding) {
        releaseRecords(g_recordSlot, g_recordSlotCount);
        g_recordSlot = nullptr;
        g_recordSlotCount = 0;
        // The least record size ties the count to the data: 10 records need at least 560 bytes.
        if (!moxarrays::decode(xdrs, &reply->count, &reply->records, kMinClusterRecBytes, INT32_MAX, true)) return 0;
        // The slot takes the array before any record is decoded, so freeClusterReply_ finds it
        // there on failure and clears both.
        g_recordSlot = reply->records;
        g_recordSlotCount = reply->count;
    } else if (reply->count > 0 && !reply->records) {
        return 0;
    }
    for (int32_t i = 0; i < reply->count; ++i) {
        if (!xdr_lenPrefixed_(xdrs, &reply->records[i], header, sectionClusterRec, nullptr)) {
            // The failed record freed its own part; a reply that did not
            // decode whole is of no use, so the rest goes too.
            if (decoding) freeClusterReply_(reply);
            return 0;
        }
    }
    return 1;
}

// Callers may free a reply early instead of waiting for the next decode. Clearing the matching
// slot first is what prevents that decode from freeing the records again.
extern "C" void freeClusterReply_(struct clusterReply* reply) {
    if (!reply) return;
    if (reply->records == g_recordSlot) {
        g_recordSlot = nullptr;
        g_recordSlotCount = 0;
    }
    releaseRecords(reply->records, reply->count);
    reply->records = nullptr;
    reply->count = 0;
}

// Here the caller owns the decoded names and releases them with XDR_FREE; no slot keeps them.
extern "C" int xdr_nameList_(XDR* xdrs, struct nameList* list, struct QrtHeader* header) {
    (void)header;
    if (xdrs->x_op == XDR_FREE) {
        freeTexts(list->names, list->count);
        list->names = nullptr;
        list->count = 0;
        return 1;
    }
    if (!xdr_int(xdrs, &list->count)) return 0;
    if (xdrs->x_op == XDR_ENCODE) return xdr_stringArray_(xdrs, list->names, MOX_NAMELEN, list->count);
    list->names = nullptr;
    // Each name takes at least its 4-byte length word, which bounds the count before memory is
    // requested.
    if (!xdrCountFits_(xdrs, list->count, 4, INT32_MAX / 8)) {
        list->count = 0;
        return 0;
    }
    if (list->count > 0 && !(list->names = moxarrays::zeroed<char*>(list->count))) return 0;
    if (!xdr_stringArray_(xdrs, list->names, MOX_NAMELEN, list->count)) {
        std::free(list->names);
        list->names = nullptr;
        list->count = 0;
        return 0;
    }
    return 1;
}
