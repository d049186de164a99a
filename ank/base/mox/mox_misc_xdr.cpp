// Coders of the shared-resource exchange and of the small records: the
// configuration entry, string lists and pairs, name-value lists, the load
// matrix, the user id record and the opaque fields.
#include "ank/base/accounts/identity.h"
#include "ank/base/mox/mox_arrays.h"
#include "ank/base/mox/mox_records.h"
#include "ank/base/support/qrt_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Decoding: the peer's count and its array, at most half the items of
// INT32_MAX bytes.
template <typename T>
bool decodeArray(XDR* xdrs, int32_t* count, T** array, int64_t minBytes, bool reportMemory) {
    return moxarrays::decode(xdrs, count, array, minBytes, INT32_MAX / static_cast<int64_t>(sizeof(T) * 2),
                             reportMemory);
}

// count allocated texts, each its own xdr_stringAlloc_; freeing and a
// failed decode release them and the array.
int textArray(XDR* xdrs, int32_t* count, char*** texts, bool reportMemory) {
    if (xdrs->x_op == XDR_FREE) {
        if (*texts)
            for (int32_t i = 0; i < *count; ++i) std::free((*texts)[i]);
        std::free(*texts);
        *texts = nullptr;
        return 1;
    }
    if (xdrs->x_op == XDR_DECODE && !decodeArray(xdrs, count, texts, 4, reportMemory)) return 0;
    if (*count > 0 && !*texts) return 0;
    for (int32_t i = 0; i < *count; ++i) {
        if (!xdr_stringAlloc_(xdrs, &(*texts)[i])) {
            if (xdrs->x_op == XDR_DECODE) {
                for (int32_t j = 0; j < i; ++j) std::free((*texts)[j]);
                std::free(*texts);
                *texts = nullptr;
                *count = 0;
            }
            return 0;
        }
    }
    return 1;
}

template <typename T>
int sectionOf(XDR* xdrs, void* element, QrtHeader* header, void*);

template <>
int sectionOf<sharedResourceValue>(XDR* xdrs, void* element, QrtHeader* header, void*) {
    return xdr_sharedResourceValue_(xdrs, static_cast<sharedResourceValue*>(element), header);
}
template <>
int sectionOf<sharedResource>(XDR* xdrs, void* element, QrtHeader* header, void*) {
    return xdr_sharedResource_(xdrs, static_cast<sharedResource*>(element), header);
}
template <>
int sectionOf<nameValue>(XDR* xdrs, void* element, QrtHeader* header, void*) {
    return xdr_nameValue_(xdrs, static_cast<nameValue*>(element), header);
}
int sectionLoadRow(XDR* xdrs, void* element, QrtHeader* header, void* nCols) {
    return xdr_loadRow_(xdrs, static_cast<loadRow*>(element), header, static_cast<int32_t*>(nCols));
}

// count elements, each in a section of its own; freeing runs the element
// coder on each and releases the array.
template <typename T>
int sectionArray(XDR* xdrs, int32_t* count, T** array, QrtHeader* header, int64_t minBytes, bool reportMemory) {
    if (xdrs->x_op == XDR_FREE) {
        if (*array)
            for (int32_t i = 0; i < *count; ++i) sectionOf<T>(xdrs, &(*array)[i], header, nullptr);
        std::free(*array);
        *array = nullptr;
        return 1;
    }
    if (xdrs->x_op == XDR_DECODE && !decodeArray(xdrs, count, array, minBytes, reportMemory)) return 0;
    if (*count > 0 && !*array) return 0;
    for (int32_t i = 0; i < *count; ++i) {
        if (!xdr_lenPrefixed_(xdrs, &(*array)[i], header, sectionOf<T>, nullptr)) {
            if (xdrs->x_op == XDR_DECODE) {
                XDR freeing;
                xdrmem_create(&freeing, nullptr, 0, XDR_FREE);
                // The failed element freed its own part; the earlier ones go too.
                for (int32_t j = 0; j < i; ++j) sectionOf<T>(&freeing, &(*array)[j], header, nullptr);
                std::free(*array);
                *array = nullptr;
                *count = 0;
            }
            return 0;
        }
    }
    return 1;
}

}  // namespace

extern "C" int xdr_sharedResourceReq_(XDR* xdrs, struct sharedResourceReq* request, struct QrtHeader* header) {
    (void)header;
    if (xdrs->x_op == XDR_FREE) {
        textArray(xdrs, &request->count, &request->names, true);
        return xdr_stringAlloc_(xdrs, &request->host);
    }
    if (xdrs->x_op == XDR_DECODE) request->host = nullptr;
    if (!xdr_int(xdrs, &request->count) || !xdr_int(xdrs, &request->word) ||
        !textArray(xdrs, &request->count, &request->names, true))
        return 0;
    if (!xdr_stringAlloc_(xdrs, &request->host)) {
        if (xdrs->x_op == XDR_DECODE) {
            XDR freeing;
            xdrmem_create(&freeing, nullptr, 0, XDR_FREE);
            textArray(&freeing, &request->count, &request->names, true);
        }
        return 0;
    }
    return 1;
}

extern "C" int xdr_sharedResourceValue_(XDR* xdrs, struct sharedResourceValue* value, struct QrtHeader* header) {
    (void)header;
    if (xdrs->x_op == XDR_FREE) {
        std::free(value->value);
        value->value = nullptr;
        if (value->hosts)
            for (int32_t i = 0; i < value->nHosts; ++i) std::free(value->hosts[i]);
        std::free(value->hosts);
        value->hosts = nullptr;
        return 1;
    }
    if (xdrs->x_op == XDR_DECODE) value->hosts = nullptr;
    if (!xdr_stringAlloc_(xdrs, &value->value)) return 0;
    bool ok = xdr_int(xdrs, &value->nHosts);
    if (ok && xdrs->x_op == XDR_DECODE) ok = decodeArray(xdrs, &value->nHosts, &value->hosts, 4, true);
    ok = ok && (value->nHosts <= 0 || value->hosts) &&
         xdr_stringArray_(xdrs, value->hosts, MOX_HOSTLEN, value->nHosts);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        std::free(value->value);
        std::free(value->hosts);
        value->value = nullptr;
        value->hosts = nullptr;
        value->nHosts = 0;
    }
    return ok ? 1 : 0;
}

extern "C" int xdr_sharedResource_(XDR* xdrs, struct sharedResource* resource, struct QrtHeader* header) {
    if (xdrs->x_op == XDR_FREE) {
        std::free(resource->name);
        resource->name = nullptr;
        return sectionArray(xdrs, &resource->nValues, &resource->values, header, 12, true);
    }
    if (xdrs->x_op == XDR_DECODE) resource->values = nullptr;
    if (!xdr_stringAlloc_(xdrs, &resource->name)) return 0;
    if (!xdr_int(xdrs, &resource->nValues) ||
        !sectionArray(xdrs, &resource->nValues, &resource->values, header, 12, true)) {
        if (xdrs->x_op == XDR_DECODE) {
            std::free(resource->name);
            resource->name = nullptr;
        }
        return 0;
    }
    return 1;
}

extern "C" int xdr_sharedResourceReply_(XDR* xdrs, struct sharedResourceReply* reply, struct QrtHeader* header) {
    if (xdrs->x_op == XDR_FREE) return sectionArray(xdrs, &reply->count, &reply->resources, header, 12, true);
    if (xdrs->x_op == XDR_DECODE) reply->resources = nullptr;
    return xdr_int(xdrs, &reply->count) && xdr_int(xdrs, &reply->word) &&
           sectionArray(xdrs, &reply->count, &reply->resources, header, 12, true);
}

extern "C" int xdr_confEntry_(XDR* xdrs, struct confEntry* entry, struct QrtHeader* header) {
    const int version = header ? static_cast<int>(header->version) : static_cast<int>(QRT_HEADER_VERSION);
    if (xdrs->x_op == XDR_FREE) {
        std::free(entry->value);
        entry->value = nullptr;
        return textArray(xdrs, &entry->count, &entry->values, false);
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        entry->value = nullptr;
        entry->values = nullptr;
    }
    if (!xdr_strIn_(xdrs, entry->name, 256) || !xdr_int(xdrs, &entry->length)) return 0;
    if (entry->length > 0 && !xdr_stringAlloc_(xdrs, &entry->value)) return 0;
    if (decoding && version < 18) {
        entry->count = -1;
        return 1;
    }
    int32_t count = entry->count < 0 ? 0 : entry->count;
    if (!decoding) return xdr_int(xdrs, &entry->count) && textArray(xdrs, &count, &entry->values, false);
    if (!xdr_int(xdrs, &entry->count) || entry->count < 0 ||
        !textArray(xdrs, &entry->count, &entry->values, false)) {
        std::free(entry->value);
        entry->value = nullptr;
        return 0;
    }
    return 1;
}

extern "C" int xdr_stringPairs_(XDR* xdrs, struct stringList* pairs, struct QrtHeader* header) {
    (void)header;
    int32_t texts = pairs->count > 0 && pairs->count <= INT32_MAX / 2 ? pairs->count * 2 : 0;
    if (xdrs->x_op == XDR_FREE) return textArray(xdrs, &texts, &pairs->items, true);
    if (!xdr_int(xdrs, &pairs->count)) return 0;
    if (pairs->count < 0 || pairs->count > INT32_MAX / 2) {
        pairs->count = 0;
        return 0;
    }
    texts = pairs->count * 2;
    if (!textArray(xdrs, &texts, &pairs->items, true)) {
        pairs->count = 0;
        return 0;
    }
    return 1;
}

extern "C" int xdr_stringList_(XDR* xdrs, struct stringList* list, struct QrtHeader* header) {
    (void)header;
    if (xdrs->x_op == XDR_FREE) return textArray(xdrs, &list->count, &list->items, true);
    return xdr_int(xdrs, &list->count) && textArray(xdrs, &list->count, &list->items, true);
}

extern "C" int xdr_keyedPairs_(XDR* xdrs, struct keyedPairs* record, struct QrtHeader* header) {
    if (xdrs->x_op == XDR_FREE) {
        xdr_stringAlloc_(xdrs, &record->key);
        return xdr_stringPairs_(xdrs, &record->pairs, header);
    }
    if (!xdr_stringAlloc_(xdrs, &record->key)) return 0;
    if (!xdr_stringPairs_(xdrs, &record->pairs, header)) {
        if (xdrs->x_op == XDR_DECODE) {
            std::free(record->key);
            record->key = nullptr;
        }
        return 0;
    }
    return 1;
}

extern "C" int xdr_oneString_(XDR* xdrs, char** text, struct QrtHeader* header) {
    (void)header;
    return xdr_stringAlloc_(xdrs, text);
}

extern "C" int xdr_nameValue_(XDR* xdrs, struct nameValue* item, struct QrtHeader* header) {
    (void)header;
    return xdr_strIn_(xdrs, item->name, MOX_HOSTLEN) && xdr_int(xdrs, &item->value);
}

extern "C" int xdr_nameValueList_(XDR* xdrs, struct nameValueList* list, struct QrtHeader* header) {
    if (xdrs->x_op == XDR_FREE) return sectionArray(xdrs, &list->count, &list->items, header, 12, false);
    if (xdrs->x_op == XDR_DECODE) list->items = nullptr;
    return xdr_int(xdrs, &list->count) && sectionArray(xdrs, &list->count, &list->items, header, 12, false);
}

extern "C" int xdr_textNameValueList_(XDR* xdrs, struct nameValueList* list, struct QrtHeader* header) {
    if (xdrs->x_op == XDR_FREE) return sectionArray(xdrs, &list->count, &list->items, header, 12, true);
    if (xdrs->x_op == XDR_DECODE) list->items = nullptr;
    return xdr_int(xdrs, &list->count) && xdr_strIn_(xdrs, list->text, MOX_TEXTLEN) &&
           sectionArray(xdrs, &list->count, &list->items, header, 12, true);
}

extern "C" int xdr_loadRow_(XDR* xdrs, struct loadRow* row, struct QrtHeader* header, int32_t* nCols) {
    (void)header;
    const int32_t cols = nCols && *nCols > 0 ? *nCols : 0;
    const int32_t ints = cols / 32 + 2;
    if (xdrs->x_op == XDR_FREE) {
        std::free(row->ints);
        std::free(row->floats);
        row->ints = nullptr;
        row->floats = nullptr;
        return 1;
    }
    if (xdrs->x_op == XDR_DECODE) {
        row->ints = nullptr;
        row->floats = nullptr;
        if (!xdr_strIn_(xdrs, row->name, MOX_HOSTLEN)) return 0;
        if ((static_cast<int64_t>(ints) + cols) * 4 > xdrBytesLeft_(xdrs)) return 0;
        row->ints = moxarrays::zeroed<int32_t>(ints);
        row->floats = moxarrays::zeroed<float>(cols);
        if (!row->ints || (cols > 0 && !row->floats)) {
            std::free(row->ints);
            std::free(row->floats);
            row->ints = nullptr;
            row->floats = nullptr;
            return 0;
        }
    } else if (!xdr_strIn_(xdrs, row->name, MOX_HOSTLEN) || !row->ints || (cols > 0 && !row->floats)) {
        return 0;
    }
    for (int32_t i = 0; i < ints; ++i)
        if (!xdr_int(xdrs, &row->ints[i])) return 0;
    for (int32_t i = 0; i < cols; ++i)
        if (!xdr_floatBits_(xdrs, &row->floats[i])) return 0;
    return 1;
}

extern "C" int xdr_loadMatrix_(XDR* xdrs, struct loadMatrix* matrix, struct QrtHeader* header) {
    const int version = header ? static_cast<int>(header->version) : static_cast<int>(QRT_HEADER_VERSION);
    if (xdrs->x_op == XDR_FREE) {
        if (matrix->rows)
            for (int32_t i = 0; i < matrix->nRows; ++i) xdr_loadRow_(xdrs, &matrix->rows[i], header, &matrix->nCols);
        std::free(matrix->rows);
        std::free(matrix->colNames);
        matrix->rows = nullptr;
        matrix->colNames = nullptr;
        return 1;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (!xdr_int(xdrs, &matrix->nRows) || !xdr_int(xdrs, &matrix->nCols)) return 0;
    if (decoding) {
        matrix->rows = nullptr;
        matrix->colNames = nullptr;
        if (!decodeArray(xdrs, &matrix->nCols, &matrix->colNames, 4, false) ||
            !decodeArray(xdrs, &matrix->nRows, &matrix->rows, 16, false)) {
            std::free(matrix->colNames);
            matrix->colNames = nullptr;
            matrix->nRows = matrix->nCols = 0;
            return 0;
        }
    } else if ((matrix->nCols > 0 && !matrix->colNames) || (matrix->nRows > 0 && !matrix->rows)) {
        return 0;
    }
    bool ok = true;
    for (int32_t i = 0; ok && i < matrix->nCols; ++i) ok = xdr_strIn_(xdrs, matrix->colNames[i], MOX_NAMELEN);
    for (int32_t i = 0; ok && i < matrix->nRows; ++i)
        ok = xdr_lenPrefixed_(xdrs, &matrix->rows[i], header, sectionLoadRow, &matrix->nCols) != 0;
    if (ok && decoding) {
        matrix->word = 0;
        matrix->word2 = 0;
    }
    ok = ok && (decoding && version < 5 ? true : xdr_int(xdrs, &matrix->word) != 0);
    ok = ok && (decoding && version < 13 ? true : xdr_u_int(xdrs, &matrix->word2) != 0);
    if (!ok && decoding) {
        XDR freeing;
        xdrmem_create(&freeing, nullptr, 0, XDR_FREE);
        xdr_loadMatrix_(&freeing, matrix, header);
        matrix->nRows = matrix->nCols = 0;
    }
    return ok ? 1 : 0;
}

extern "C" int xdr_userId_(XDR* xdrs, struct userId* record, struct QrtHeader* header) {
    const int version = header ? static_cast<int>(header->version) : static_cast<int>(QRT_HEADER_VERSION);
    if (xdrs->x_op == XDR_FREE) return 1;
    if (!xdr_int(xdrs, &record->second) || !xdr_word_(xdrs, &record->third) || !xdr_int(xdrs, &record->uid))
        return 0;
    if (xdrs->x_op == XDR_DECODE && version < 9) {
        // Older peers send no name: it is the user id's name on this host.
        if (getQrtUserByUid_(record->uid, record->userName, sizeof(record->userName)) != 0)
            record->userName[0] = '\0';
        return 1;
    }
    return xdr_strIn_(xdrs, record->userName, MOX_NAMELEN);
}

extern "C" int xdr_strTwoBlobs_(XDR* xdrs, struct strTwoBlobs* record, struct QrtHeader* header) {
    (void)header;
    if (xdrs->x_op == XDR_FREE) return xdr_stringAlloc_(xdrs, &record->text);
    char* first = record->blob1;
    char* second = record->blob2;
    if (xdrs->x_op == XDR_ENCODE) record->len1 = record->len2 = sizeof(record->blob1);
    if (!xdr_stringAlloc_(xdrs, &record->text)) return 0;
    if (!xdr_bytes(xdrs, &first, &record->len1, sizeof(record->blob1)) ||
        !xdr_bytes(xdrs, &second, &record->len2, sizeof(record->blob2))) {
        if (xdrs->x_op == XDR_DECODE) {
            std::free(record->text);
            record->text = nullptr;
        }
        return 0;
    }
    return 1;
}

extern "C" int xdr_strTwoBlobsAuth_(XDR* xdrs, struct strTwoBlobsAuth* record, struct QrtHeader* header) {
    if (xdrs->x_op == XDR_FREE) return xdr_strTwoBlobs_(xdrs, &record->blobs, header) &&
                                       xdr_authRecord_(xdrs, &record->auth, header);
    if (!xdr_strTwoBlobs_(xdrs, &record->blobs, header)) return 0;
    if (xdr_authRecord_(xdrs, &record->auth, header)) return 1;
    // A record cut short in its authentication part leaves nothing allocated.
    if (xdrs->x_op == XDR_DECODE) {
        std::free(record->blobs.text);
        record->blobs.text = nullptr;
    }
    return 0;
}

extern "C" int xdr_secondWord_(XDR* xdrs, struct wordRecord* record, struct QrtHeader* header) {
    (void)header;
    return xdr_int(xdrs, &record->second);
}

extern "C" int xdr_twoStrings_(XDR* xdrs, struct twoStrings* record, struct QrtHeader* header) {
    (void)header;
    if (xdrs->x_op == XDR_FREE) return xdr_stringAlloc_(xdrs, &record->second) && xdr_stringAlloc_(xdrs, &record->third);
    if (!xdr_stringAlloc_(xdrs, &record->second)) return 0;
    if (!xdr_stringAlloc_(xdrs, &record->third)) {
        if (xdrs->x_op == XDR_DECODE) {
            std::free(record->second);
            record->second = nullptr;
        }
        return 0;
    }
    return 1;
}

extern "C" int xdr_shortOpq_(XDR* xdrs, uint16_t* field, struct QrtHeader* header) {
    (void)header;
    return xdr_opaqueField_(xdrs, field, sizeof(*field));
}

extern "C" int xdr_longOpq_(XDR* xdrs, uint32_t* field, struct QrtHeader* header) {
    (void)header;
    return xdr_opaqueField_(xdrs, field, sizeof(*field));
}
