// The orchestration client's record decoders (what the orchestration daemon
// answers): the first byte picks the decoder, the second is the version of
// the message header the record travels in (it gates newer fields), the rest
// is the encoding. What a decoder made is freed as its callers free it; a
// failed decode must leave nothing to free, so the free runs then as well.
#include "ank/install/hux/rud/rud_api.h"
#include "ank/install/hux/rud/rud_query.h"
#include "ank/install/hux/rud/rud_records.h"
#include "ank/install/hux/rud/rud_xdr.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Decoder = void (*)(XDR*, PacketHeader*);

// A record decoded in place, released by the codec's free mode (what the
// rud_destroy_* and rud_clear_* calls do).
template <typename T, int (*codec)(XDR*, T*, PacketHeader*)>
void inPlace(XDR* xdrs, PacketHeader* h) {
    T record;
    std::memset(&record, 0, sizeof(record));
    codec(xdrs, &record, h);
    xdr_free_(reinterpret_cast<rudxdrproc_t>(codec), &record, h);
}

// A record the decoder allocates, released through its pointer.
template <typename T, int (*codec)(XDR*, T**, PacketHeader*)>
void byPointer(XDR* xdrs, PacketHeader* h) {
    T* record = nullptr;
    codec(xdrs, &record, h);
    xdr_free_(reinterpret_cast<rudxdrproc_t>(codec), &record, h);
}

template <typename T, int (*codec)(XDR*, T*)>
void primitive(XDR* xdrs, PacketHeader*) {
    T value{};
    codec(xdrs, &value);
}

void text(XDR* xdrs, PacketHeader*) {
    char* value = nullptr;
    xdr_rudstring_(xdrs, &value);
    rud_free_string(&value);
}

void textPair2(XDR* xdrs, PacketHeader*) {
    char* first = nullptr;
    char* second = nullptr;
    if (xdr_rud_textpair2_(xdrs, &first, &second)) {
        rud_free_string(&first);
        rud_free_string(&second);
    }
}

// A host row read as the host-list reply reads it: its value count first.
void hostInfoRow(XDR* xdrs, PacketHeader* h) {
    int32_t count = 0;
    if (!xdr_int(xdrs, &count)) return;
    rud_hostinfo_t row{};
    XDR freeing;
    xdrmem_create(&freeing, nullptr, 0, XDR_FREE);
    xdr_rud_hostinfo_(xdrs, &row, h, &count);
    xdr_rud_hostinfo_(&freeing, &row, h, &count);
}

// A length-prefixed sub-record, as the event messages carry theirs.
void sizedHostSlots(XDR* xdrs, PacketHeader* h) {
    rud_hostslots_t slots{};
    xdr_sized_(xdrs, &slots, h, reinterpret_cast<rudxdrproc_t>(xdr_rud_hostslots_), nullptr);
    xdr_free_(reinterpret_cast<rudxdrproc_t>(xdr_rud_hostslots_), &slots, h);
}

void namedSlotsArray(XDR* xdrs, PacketHeader* h) {
    rud_namedslots_t* array = nullptr;
    int32_t count = 0;
    if (xdr_rud_namedslotsarray_(xdrs, &array, &count, h)) rud_destroy_namedslots_array(array, count);
}

void entryArray(XDR* xdrs, PacketHeader* h) {
    rud_entry_t* array = nullptr;
    int32_t count = 0;
    if (xdr_rud_entryarray_(xdrs, &array, &count, h)) rud_destroy_entry_array(array, count);
}

void op2Reply(XDR* xdrs, PacketHeader* h) {
    rud_op2entry_t* entries = nullptr;
    int32_t count = 0;
    if (decodeOp2Reply_(xdrs, h, &entries, &count)) freeOp2Entries_(entries, count);
}

void op12Reply(XDR* xdrs, PacketHeader* h) {
    rud_op12entry_t* entries = nullptr;
    int32_t count = 0;
    if (decodeOp12Reply_(xdrs, h, &entries, &count)) freeOp12Entries_(entries, count);
}

// The order is the seed corpus's: a seed's first byte is its decoder's index.
const std::vector<Decoder>& decoders() {
    static const std::vector<Decoder> all = {
        // 0: the building blocks.
        text,
        primitive<uint64_t, xdr_rud_u64_>,
        primitive<int64_t, xdr_rud_i64_>,
        primitive<int32_t, xdr_rud_long_>,
        inPlace<rud_value_t, xdr_rud_value_>,
        inPlace<rud_attr_t, xdr_rud_attr_>,
        inPlace<rud_attrlist_t, xdr_rud_attrlist_>,
        inPlace<rud_hostslots_t, xdr_rud_hostslots_>,
        inPlace<rud_rlimit_t, xdr_rud_rlimit_>,
        byPointer<rud_containerSpec_t, xdr_rud_containerSpec_>,
        sizedHostSlots,
        // 11: registration, allocation, containers and events.
        inPlace<rud_clientreg_t, xdr_rud_clientreg_>,
        inPlace<rud_allocreq_t, xdr_rud_allocreq_>,
        inPlace<rud_allocreply_t, xdr_rud_allocreply_>,
        inPlace<rud_reclaimentry_t, xdr_rud_reclaimentry_>,
        inPlace<rud_allocreclaim, xdr_rud_allocreclaim_>,
        inPlace<rud_reclaimlist_t, xdr_rud_reclaimlist_>,
        inPlace<rud_containerstatechg_t, xdr_rud_containerstatechg_>,
        inPlace<rud_hoststatechange_t, xdr_rud_hoststatechange_>,
        byPointer<rud_startreq_t, xdr_rud_startreq_>,
        byPointer<rud_startreply_t, xdr_rud_startreply_>,
        byPointer<rud_signalreq_t, xdr_rud_signalreq_>,
        byPointer<rud_text_t, xdr_rud_text_>,
        inPlace<rud_releasereq_t, xdr_rud_releasereq_>,
        inPlace<rud_allocinfo_t, xdr_rud_allocinfo_>,
        inPlace<rud_allocinfolist_t, xdr_rud_allocinfolist_>,
        inPlace<rud_procinfo_t, xdr_rud_procinfo_>,
        inPlace<rud_usage_t, xdr_rud_usage_>,
        inPlace<rud_containerinfo_t, xdr_rud_containerinfo_>,
        inPlace<rud_containerinfolist_t, xdr_rud_containerinfolist_>,
        // 30: queries and administration.
        byPointer<rud_uname_t, xdr_rud_uname_>,
        inPlace<rud_hostquery_t, xdr_rud_hostquery_>,
        hostInfoRow,
        inPlace<rud_hostinfolist_t, xdr_rud_hostinfolist_>,
        inPlace<rud_hosttypes_t, xdr_rud_hosttypes_>,
        inPlace<rud_namedlist_t, xdr_rud_namedlist_>,
        inPlace<rud_pairlists_t, xdr_rud_pairlists_>,
        inPlace<rud_keyvalues_t, xdr_rud_keyvalues_>,
        inPlace<rud_int_t, xdr_rud_int_>,
        inPlace<rud_textpair_t, xdr_rud_textpair_>,
        textPair2,
        inPlace<rud_textint_t, xdr_rud_textint_>,
        inPlace<rud_inttext_t, xdr_rud_inttext_>,
        inPlace<rud_inttextlist_t, xdr_rud_inttextlist_>,
        inPlace<rud_textinttext_t, xdr_rud_textinttext_>,
        inPlace<rud_reallocreq_t, xdr_rud_reallocreq_>,
        inPlace<rud_textwordstext_t, xdr_rud_textwordstext_>,
        inPlace<rud_role_t, xdr_rud_role_>,
        inPlace<rud_text5_t, xdr_rud_text5_>,
        inPlace<rud_bytes_t, xdr_rud_bytes_>,
        inPlace<rud_namedbytes_t, xdr_rud_namedbytes_>,
        inPlace<rud_rolelist_t, xdr_rud_rolelist_>,
        inPlace<rud_text5list_t, xdr_rud_text5list_>,
        inPlace<rud_namedslots_t, xdr_rud_namedslots_>,
        inPlace<rud_entrydetail_t, xdr_rud_entrydetail_>,
        inPlace<rud_entry_t, xdr_rud_entry_>,
        namedSlotsArray,
        entryArray,
        inPlace<rud_consumer_t, xdr_rud_consumer_>,
        byPointer<rud_kindentry_t, xdr_rud_kindentry_>,
        op2Reply,
        op12Reply,
    };
    return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const auto& all = decoders();
    PacketHeader header{};
    header.version = data[1];
    // An exact copy, so a read past the encoding is caught.
    std::vector<char> encoding(data + 2, data + size);
    XDR xdrs;
    xdrmem_create(&xdrs, encoding.data(), static_cast<uint32_t>(encoding.size()), XDR_DECODE);
    all[data[0] % all.size()](&xdrs, &header);
    return 0;
}
