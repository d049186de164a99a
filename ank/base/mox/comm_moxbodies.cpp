// Coders of the administration request bodies and the master look-up reply.

#include "ank/base/mox/comm_moxbodies.h"

#include "ank/base/msg/mox_xdr.h"
#include "ank/base/support/qrt_log.h"

#include <cstdlib>
#include <cstring>

namespace {

// An empty XDR string takes its length word: the least a text can take.
constexpr int64_t kLeastText = 4;

void moxBodiesFreeTexts(char** texts, int32_t count) {
    if (!texts) return;
    for (int32_t i = 0; i < count; ++i) std::free(texts[i]);
    std::free(texts);
}

// count texts, or count pairs of texts when values is given. Decoding
// allocates the arrays (qserrno 23 when memory runs out) after checking the
// count against the bytes left; a failure part way frees everything.
int codeTexts(XDR* xdrs, int32_t* count, char*** names, char*** values) {
    if (xdrs->x_op == XDR_FREE) {
        moxBodiesFreeTexts(*names, *count);
        *names = nullptr;
        if (values) {
            moxBodiesFreeTexts(*values, *count);
            *values = nullptr;
        }
        *count = 0;
        return 1;
    }
    if (!xdr_int(xdrs, count)) return 0;
    if (xdrs->x_op == XDR_ENCODE) {
        if (*count < 0 || (*count > 0 && (!*names || (values && !*values)))) return 0;
        for (int32_t i = 0; i < *count; ++i) {
            if (!xdr_stringAlloc_(xdrs, &(*names)[i])) return 0;
            if (values && !xdr_stringAlloc_(xdrs, &(*values)[i])) return 0;
        }
        return 1;
    }
    *names = nullptr;
    if (values) *values = nullptr;
    const int32_t wanted = *count;
    if (!xdrCountFits_(xdrs, wanted, values ? 2 * kLeastText : kLeastText, INT32_MAX)) {
        *count = 0;
        return 0;
    }
    if (wanted == 0) return 1;
    auto failed = [&] {
        moxBodiesFreeTexts(*names, wanted);
        *names = nullptr;
        if (values) {
            moxBodiesFreeTexts(*values, wanted);
            *values = nullptr;
        }
        *count = 0;
        return 0;
    };
    *names = static_cast<char**>(std::calloc(wanted, sizeof(char*)));
    if (values) *values = static_cast<char**>(std::calloc(wanted, sizeof(char*)));
    if (!*names || (values && !*values)) {
        qserrno = 23;
        return failed();
    }
    for (int32_t i = 0; i < wanted; ++i) {
        if (!xdr_stringAlloc_(xdrs, &(*names)[i])) return failed();
        if (values && !xdr_stringAlloc_(xdrs, &(*values)[i])) return failed();
    }
    return 1;
}

int hostEntryCoder(XDR* xdrs, void* element, QrtHeader*, void*) {
    moxHostEntry* host = static_cast<moxHostEntry*>(element);
    return xdr_stringAlloc_(xdrs, &host->hostName) && xdr_int(xdrs, &host->typeIndex);
}

void freeHostList(moxHostList* list) {
    moxBodiesFreeTexts(list->typeNames, list->nTypes);
    if (list->hosts)
        for (int32_t i = 0; i < list->nHosts; ++i) std::free(list->hosts[i].hostName);
    std::free(list->hosts);
    *list = moxHostList{};
}

// A host section takes its length word, an empty name and the type index.
constexpr int64_t kLeastHost = 12;

}  // namespace

extern "C" int xdr_masterInfo_(XDR* xdrs, void* record, struct QrtHeader*) {
    masterInfo* info = static_cast<masterInfo*>(record);
    if (xdrs->x_op == XDR_FREE) return 1;
    if (xdrs->x_op == XDR_DECODE) std::memset(info->hostName, 0, sizeof(info->hostName));
    if (!xdr_strIn_(xdrs, info->hostName, MOX_MASTER_NAME_MAX)) return 0;
    if (!xdr_int(xdrs, &info->number)) return 0;
    int32_t word = info->shortNumber;
    if (!xdr_int(xdrs, &word)) return 0;
    info->shortNumber = static_cast<int16_t>(word);
    return 1;
}

extern "C" int xdr_moxPairs_(XDR* xdrs, void* record, struct QrtHeader*) {
    moxPairs* pairs = static_cast<moxPairs*>(record);
    return codeTexts(xdrs, &pairs->count, &pairs->names, &pairs->values);
}

extern "C" int xdr_moxNames_(XDR* xdrs, void* record, struct QrtHeader*) {
    moxNames* names = static_cast<moxNames*>(record);
    return codeTexts(xdrs, &names->count, &names->names, nullptr);
}

extern "C" int xdr_moxNamedPairs_(XDR* xdrs, void* record, struct QrtHeader*) {
    moxNamedPairs* named = static_cast<moxNamedPairs*>(record);
    if (xdrs->x_op == XDR_FREE) {
        xdr_stringAlloc_(xdrs, &named->name);
        return codeTexts(xdrs, &named->count, &named->names, &named->values);
    }
    if (!xdr_stringAlloc_(xdrs, &named->name)) return 0;
    if (codeTexts(xdrs, &named->count, &named->names, &named->values)) return 1;
    if (xdrs->x_op == XDR_DECODE) {
        std::free(named->name);
        named->name = nullptr;
    }
    return 0;
}

extern "C" int xdr_moxName_(XDR* xdrs, void* record, struct QrtHeader*) {
    return xdr_stringAlloc_(xdrs, static_cast<char**>(record));
}

extern "C" int xdr_moxText_(XDR* xdrs, void* record, struct QrtHeader*) {
    moxText* text = static_cast<moxText*>(record);
    if (text->maximum <= 0) return 0;
    if (xdrs->x_op == XDR_DECODE && text->text) text->text[0] = '\0';
    return xdr_string(xdrs, &text->text, static_cast<uint32_t>(text->maximum));
}

extern "C" int xdr_shortHInfoReply_(XDR* xdrs, void* record, struct QrtHeader* header) {
    moxHostList* list = static_cast<moxHostList*>(record);
    if (xdrs->x_op == XDR_FREE) {
        freeHostList(list);
        return 1;
    }
    if (!xdr_int(xdrs, &list->nHosts) || !xdr_int(xdrs, &list->nTypes)) return 0;
    if (xdrs->x_op == XDR_ENCODE) {
        if (list->nHosts < 0 || list->nTypes < 0) return 0;
        for (int32_t i = 0; i < list->nTypes; ++i)
            if (!xdr_stringAlloc_(xdrs, &list->typeNames[i])) return 0;
        for (int32_t i = 0; i < list->nHosts; ++i)
            if (!xdr_lenPrefixed_(xdrs, &list->hosts[i], header, hostEntryCoder, nullptr)) return 0;
        return 1;
    }
    const int32_t nHosts = list->nHosts;
    const int32_t nTypes = list->nTypes;
    list->typeNames = nullptr;
    list->hosts = nullptr;
    list->nHosts = list->nTypes = 0;
    if (!xdrCountFits_(xdrs, nTypes, kLeastText, INT32_MAX)) return 0;
    if (nTypes > 0 && !(list->typeNames = static_cast<char**>(std::calloc(nTypes, sizeof(char*))))) {
        qserrno = 23;
        return 0;
    }
    list->nTypes = nTypes;
    for (int32_t i = 0; i < nTypes; ++i)
        if (!xdr_stringAlloc_(xdrs, &list->typeNames[i])) {
            freeHostList(list);
            return 0;
        }
    if (!xdrCountFits_(xdrs, nHosts, kLeastHost, INT32_MAX)) {
        freeHostList(list);
        return 0;
    }
    if (nHosts > 0 && !(list->hosts = static_cast<moxHostEntry*>(std::calloc(nHosts, sizeof(moxHostEntry))))) {
        qserrno = 23;
        freeHostList(list);
        return 0;
    }
    list->nHosts = nHosts;
    for (int32_t i = 0; i < nHosts; ++i)
        if (!xdr_lenPrefixed_(xdrs, &list->hosts[i], header, hostEntryCoder, nullptr)) {
            freeHostList(list);
            return 0;
        }
    return 1;
}
