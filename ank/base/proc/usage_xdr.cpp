// XDR forms of the usage records and of the small words they are made of.
#include "usage.h"

#include "mox_xdr.h"

#include <cstdlib>
#include <cstring>

namespace {

// Encodes, decodes and frees the usage records over XDR, with the stream's x_op choosing the
// direction, so one field order serves both ways. Array elements of a job's usage travel as
// length-prefixed sections whose bodies are handled by small callbacks. Decoding allocates the
// arrays, and a failure part way releases what was built, leaving the record without arrays. The
// versioned job form runs the plain one first and then adds the thread count.
int pidEntrySection(XDR* xdrs, void* entry, QrtHeader*, void*) {
    return xdr_pidEntry_(xdrs, static_cast<PidInfo*>(entry));
}

int idSection(XDR* xdrs, void* id, QrtHeader*, void*) { return xdr_int(xdrs, static_cast<int*>(id)); }

// Smallest wire size of one length-prefixed element: its length word and
// one word of content.
const int64_t kMinSection = 8;

int decodePids(XDR* xdrs, JobRusage* usage, QrtHeader* header) {
    // The count comes from the stream and is checked before it sizes the allocation. On failure it
    // is reset to 0, so the record never claims entries behind a null pointer.
    if (!xdrCountFits_(xdrs, usage->npids, kMinSection, 0x7fffffff)) {
        usage->npids = 0;
        return 0;
    }
    if (usage->npids == 0) return 1;
    usage->pidInfo = static_cast<PidInfo*>(std::calloc(static_cast<size_t>(usage->npids), sizeof(PidInfo)));
    if (!usage->pidInfo) {
        usage->npids = 0;
        return 0;
    }
    for (int i = 0; i < usage->npids; ++i) {
        // A failed element discards the whole array, including the entries already decoded.
        if (!xdr_lenPrefixed_(xdrs, &usage->pidInfo[i], header, pidEntrySection, nullptr)) {
            std::free(usage->pidInfo);
            usage->pidInfo = nullptr;
            usage->npids = 0;
            return 0;
        }
    }
    return 1;
}

// Works as decodePids does but cleans up only the group array; the process array decoded earlier
// is left for the caller to release.
int decodeGroups(XDR* xdrs, JobRusage* usage, QrtHeader* header) {
    if (!xdrCountFits_(xdrs, usage->npgids, kMinSection, 0x7fffffff)) {
        usage->npgids = 0;
        return 0;
    }
    if (usage->npgids == 0) return 1;
    usage->pgid = static_cast<int*>(std::calloc(static_cast<size_t>(usage->npgids), sizeof(int)));
    if (!usage->pgid) {
        usage->npgids = 0;
        return 0;
    }
    for (int i = 0; i < usage->npgids; ++i) {
        if (!xdr_lenPrefixed_(xdrs, &usage->pgid[i], header, idSection, nullptr)) {
            std::free(usage->pgid);
            usage->pgid = nullptr;
            usage->npgids = 0;
            return 0;
        }
    }
    return 1;
}

}  // namespace

extern "C" int xdr_uint_(XDR* xdrs, uint32_t* value) { return xdr_u_int(xdrs, value); }

extern "C" int xdr_intAs64_(XDR* xdrs, int32_t* value) {
    if (xdrs->x_op == XDR_FREE) return 1;
    // The high word is the sign extension: -5 is sent as 0xFFFFFFFF and 0xFFFFFFFB.
    int32_t high = *value < 0 ? -1 : 0;
    uint32_t low = static_cast<uint32_t>(*value);
    if (!xdr_int32(xdrs, &high) || !xdr_u_int(xdrs, &low)) return 0;
    if (xdrs->x_op == XDR_DECODE) {
        // The words are joined as unsigned, so that low is not sign-extended into the high half.
        // High 1 with low 705032704 makes 5000000000, which is stored as 2147483647.
        const int64_t wide = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
        *value = wide > 2147483647LL ? 2147483647 : wide < -2147483648LL ? INT32_MIN : static_cast<int32_t>(wide);
    }
    return 1;
}

extern "C" int xdr_rusage_(XDR* xdrs, qrtRusage* usage) {
    if (xdrs->x_op == XDR_FREE) return 1;
    for (double& value : usage->value) {
        // The value's bit pattern travels as one 64-bit word.
        int64_t bits = 0;
        // memcpy moves the bits without a numeric conversion, so -1 and fractions arrive exactly,
        // unlike in the text form.
        std::memcpy(&bits, &value, sizeof bits);
        if (!xdr_hyper(xdrs, &bits)) return 0;
        if (xdrs->x_op == XDR_DECODE) std::memcpy(&value, &bits, sizeof bits);
    }
    return 1;
}

// All four fields travel here, while the pipe form carries only pid and pgid.
extern "C" int xdr_pidEntry_(XDR* xdrs, PidInfo* entry) {
    if (xdrs->x_op == XDR_FREE) return 1;
    return xdr_int(xdrs, &entry->pid) && xdr_int(xdrs, &entry->ppid) && xdr_int(xdrs, &entry->pgid) &&
           xdr_int(xdrs, &entry->jobid);
}

extern "C" int xdr_JobRusage_(XDR* xdrs, JobRusage* usage, struct QrtHeader* header) {
    if (xdrs->x_op == XDR_FREE) {
        freeJobRusage_(usage);
        return 1;
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    if (decode) {
        // The old pointers are dropped without being freed. They must be null before the first
        // read that can fail, since later cleanup frees whatever they hold.
        usage->pidInfo = nullptr;
        usage->pgid = nullptr;
        usage->npids = 0;
        usage->npgids = 0;
    }
    if (!xdr_int(xdrs, &usage->mem) || !xdr_int(xdrs, &usage->swap) || !xdr_int(xdrs, &usage->utime) ||
        !xdr_int(xdrs, &usage->stime) || !xdr_int(xdrs, &usage->npids))
        return 0;
    if (decode) {
        // decodePids frees its own array on failure and no groups exist yet, so nothing is left to
        // release.
        if (!decodePids(xdrs, usage, header)) return 0;
    } else {
        for (int i = 0; i < usage->npids; ++i)
            if (!xdr_lenPrefixed_(xdrs, &usage->pidInfo[i], header, pidEntrySection, nullptr)) return 0;
    }
    if (!xdr_int(xdrs, &usage->npgids)) {
        // The process array is already allocated at this point. When encoding, the arrays belong
        // to the caller and stay untouched.
        if (decode) freeJobRusage_(usage);
        return 0;
    }
    if (decode) {
        if (!decodeGroups(xdrs, usage, header)) {
            freeJobRusage_(usage);
            return 0;
        }
        return 1;
    }
    for (int i = 0; i < usage->npgids; ++i)
        if (!xdr_lenPrefixed_(xdrs, &usage->pgid[i], header, idSection, nullptr)) return 0;
    return 1;
}

extern "C" int xdr_JobRusageV_(XDR* xdrs, JobRusage* usage, struct QrtHeader* header) {
    if (!xdr_JobRusage_(xdrs, usage, header)) return 0;
    // Version 12 stops here and 13 goes on; without a header the thread count is carried. When it
    // is skipped in decoding, nthreads keeps its earlier value.
    if (xdrs->x_op == XDR_FREE || (header && header->version < 13)) return 1;
    if (!xdr_int(xdrs, &usage->nthreads)) {
        if (xdrs->x_op == XDR_DECODE) freeJobRusage_(usage);
        return 0;
    }
    return 1;
}

extern "C" int JobRusageSize_(const JobRusage* usage) {
    if (!usage) return 0;
    // 28 is seven single words, nthreads included. A process adds a length word and four fields, a
    // group a length word and its id: 2 processes and 1 group make 28 + 40 + 8 = 76.
    return 28 + usage->npids * (4 + (usage->pidInfo ? 16 : 0)) + 8 * usage->npgids;
}
