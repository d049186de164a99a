// Coders of the host-information exchange: the configuration section, the
// request, one host record and the reply.
#include "common/net/crv_net.h"
#include "ank/base/mox/mox_records.h"
#include "ank/base/log/qrt_log.h"

#include <cstdlib>
#include <cstring>

// Raised to 1 when a decoded host record has bit 0x4 set in its first word. The decoder does not
// lower it again, so it tells about all hosts decoded so far, not about the last one.
int moxHostFlagMarker_ = 0;

namespace {

// Version bands of the host record's index clipping.
int typeCap(int version) { return version < 6 ? 25 : 128; }
// Three bands: 30 up to version 5, 128 for versions 6 to 17, and 1026 from version 18 on.
int modelCap(int version) { return version <= 5 ? 30 : (version <= 17 ? 128 : 1026); }

// The cap is itself a permitted result and also stands for negative input: with cap 25, both -1
// and 40 become 25, while 25 stays as it is.
int32_t clip(int32_t index, int32_t cap) { return index < 0 || index > cap ? cap : index; }

// Least wire size of one host record's section, floats aside: the section
// length, the name's length word, words A and B, the mask and five ints.
const int64_t kMinHostBytes = 40;

// The extra argument of the section callback carries the address of the float count, which the
// record coder needs because the count is not part of the record.
int sectionHost(XDR* xdrs, void* host, QrtHeader* header, void* nFloats) {
    return xdr_shortHInfo(xdrs, static_cast<shortHInfo*>(host), header, static_cast<int32_t*>(nFloats));
}

// The decoder's slot: the block of the last decoded reply.
struct HostBlock {
    shortHInfo* hosts = nullptr;
    int32_t count = 0;
};
HostBlock g_hostBlock;

// Only the two bitmaps are separate allocations. The floats lie in the same block as the host
// array and go with it, so they must not be freed one by one.
void releaseHosts(shortHInfo* hosts, int32_t count) {
    if (!hosts) return;
    for (int32_t i = 0; i < count; ++i) {
        std::free(hosts[i].bitmap);
        std::free(hosts[i].bitmap2);
    }
    std::free(hosts);
}

// The request's name array of the last decode.
char** g_requestNames = nullptr;
// Set only after a whole name array was decoded, so it always matches the array in g_requestNames.
int32_t g_requestCount = 0;

void releaseRequestNames() {
    if (!g_requestNames) return;
    for (int32_t i = 0; i < g_requestCount; ++i) std::free(g_requestNames[i]);
    std::free(g_requestNames);
    g_requestNames = nullptr;
    g_requestCount = 0;
}

}  // namespace

extern "C" int xdr_configSection_(XDR* xdrs, struct configSection* section, struct QrtHeader* header) {
    (void)header;
    // All tables are inside the section, so there is nothing to release.
    if (xdrs->x_op == XDR_FREE) return 1;
    if (!xdr_int(xdrs, &section->nResources) || !xdr_int(xdrs, &section->nTypes) ||
        !xdr_int(xdrs, &section->nModels))
        return 0;
    // The name tables have fixed room: a larger count would write past them.
    if (xdrs->x_op == XDR_DECODE &&
        (!xdrCountFits_(xdrs, section->nResources, 4, MOX_MAXRESOURCES) ||
         !xdrCountFits_(xdrs, section->nTypes, 4, MOX_MAXTYPES) ||
         !xdrCountFits_(xdrs, section->nModels, 8, MOX_MAXMODELS))) {
        // All three counts are zeroed together, so a refused section reads as empty instead of
        // pairing good counts with tables that were never filled.
        section->nResources = section->nTypes = section->nModels = 0;
        return 0;
    }
    // Repeats the upper bounds for encoding, which skips the check above and would otherwise read
    // past the tables.
    if (section->nResources > MOX_MAXRESOURCES || section->nTypes > MOX_MAXTYPES ||
        section->nModels > MOX_MAXMODELS)
        return 0;
    for (int32_t i = 0; i < section->nResources; ++i)
        if (!xdr_strIn_(xdrs, section->resourceNames[i], MOX_NAMELEN)) return 0;
    for (int32_t i = 0; i < section->nTypes; ++i)
        if (!xdr_strIn_(xdrs, section->typeNames[i], MOX_NAMELEN)) return 0;
    for (int32_t i = 0; i < section->nModels; ++i)
        if (!xdr_strIn_(xdrs, section->modelNames[i], MOX_NAMELEN)) return 0;
    // The factors follow as a block after all model names, so this loop cannot be merged with the
    // one above without changing the wire format.
    for (int32_t i = 0; i < section->nModels; ++i)
        if (!xdr_floatBits_(xdrs, &section->modelFactors[i])) return 0;
    return 1;
}

extern "C" int xdr_hostInfoReq_(XDR* xdrs, struct hostInfoReq* request, struct QrtHeader* header) {
    (void)header;
    if (xdrs->x_op == XDR_FREE) return 1;
    if (!xdr_enum(xdrs, &request->selection) || !xdr_int(xdrs, &request->options) ||
        !xdr_strIn_(xdrs, request->text, MOX_NAMELEN) || !xdr_int(xdrs, &request->word) ||
        !xdr_strIn_(xdrs, request->resReq, MOX_TEXTLEN) || !xdr_int(xdrs, &request->count))
        return 0;
    if (xdrs->x_op == XDR_ENCODE) return xdr_stringArray_(xdrs, request->names, MOX_HOSTLEN, request->count);
    // Names of the previously decoded request die here, so a caller that needs them longer must
    // copy them first.
    releaseRequestNames();
    request->names = nullptr;
    if (!xdrCountFits_(xdrs, request->count, 4, INT32_MAX / 8)) return 0;
    if (request->count == 0) return 1;
    g_requestNames = static_cast<char**>(std::calloc(static_cast<size_t>(request->count), sizeof(char*)));
    if (!g_requestNames) return 0;
    if (!xdr_stringArray_(xdrs, g_requestNames, MOX_HOSTLEN, request->count)) {
        std::free(g_requestNames);
        g_requestNames = nullptr;
        return 0;
    }
    g_requestCount = request->count;
    request->names = g_requestNames;
    return 1;
}

// Codes one host. The caller supplies the float count and, even when decoding, the room that
// host->floats points at; only the bitmap is allocated here.
extern "C" int xdr_shortHInfo(XDR* xdrs, struct shortHInfo* host, struct QrtHeader* header, int32_t* nFloats) {
    const int version = header ? static_cast<int>(header->version) : static_cast<int>(QRT_HEADER_VERSION);
    if (xdrs->x_op == XDR_FREE) {
        std::free(host->bitmap);
        host->bitmap = nullptr;
        host->nBitmap = 0;
        return 1;
    }
    uint32_t wordA = 0;
    uint32_t wordB = 0;
    if (xdrs->x_op == XDR_ENCODE) {
        // A text of "-" means none and is not sent; the top bit of wordA tells the reader whether
        // one follows.
        const bool withText = std::strcmp(host->optText, "-") != 0;
        const int32_t type = clip(host->typeIndex, typeCap(version));
        const int32_t model = clip(host->modelIndex, modelCap(version));
        // Top bit for the text, 15 bits for the type, 16 for the model: type 3 and model 7 with a
        // text give 0x80030007.
        wordA = (withText ? 0x80000000u : 0u) | (static_cast<uint32_t>(type) & 0x7fffu) << 16 |
                (static_cast<uint32_t>(model) & 0xffffu);
        // Two 16-bit halves: carried[0] = 500 and carried[1] = 3 give 0x000301F4. Higher bits are
        // dropped, so a negative value comes back as a positive one.
        wordB = (static_cast<uint32_t>(host->carried[1]) & 0xffffu) << 16 |
                (static_cast<uint32_t>(host->carried[0]) & 0xffffu);
        if (logclass & LC_TRACE)
            logMessage_(LOG_DEBUG2, "xdr_shortHInfo: host <%s>  type = %d, model = %d", host->hostName, type, model);
    }
    if (!xdr_strIn_(xdrs, host->hostName, MOX_HOSTLEN) || !xdr_u_int(xdrs, &wordA) || !xdr_u_int(xdrs, &wordB) ||
        !xdr_int(xdrs, &host->resourceMask))
        return 0;
    if (xdrs->x_op == XDR_DECODE) {
        host->typeIndex = static_cast<int32_t>((wordA >> 16) & 0x7fffu);
        host->modelIndex = static_cast<int32_t>(wordA & 0xffffu);
        host->carried[0] = static_cast<int32_t>(wordB & 0xffffu);
        host->carried[1] = static_cast<int32_t>(wordB >> 16);
        if (!(wordA & 0x80000000u)) std::strcpy(host->optText, "-");
    }
    // Works in both directions, since by now wordA holds either the word just built or the one
    // just read.
    if ((wordA & 0x80000000u) && !xdr_strIn_(xdrs, host->optText, MOX_TEXTLEN)) return 0;
    const int32_t count = nFloats ? *nFloats : 0;
    if (count > 0 && !host->floats) return 0;
    for (int32_t i = 0; i < count; ++i)
        if (!xdr_floatBits_(xdrs, &host->floats[i])) return 0;
    for (int32_t& word : host->words)
        if (!xdr_int(xdrs, &word)) return 0;
    if (xdrs->x_op == XDR_DECODE) {
        // These defaults must be set before the version test, as data older than version 4 ends at
        // this point and would leave them undefined.
        host->nBitmap = 0;
        host->bitmap = nullptr;
        host->lastWord = 0;
        if (host->words[0] & 0x4) moxHostFlagMarker_ = 1;
    }
    if (xdrs->x_op == XDR_DECODE && version < 4) return 1;
    if (!xdr_int(xdrs, &host->nBitmap)) return 0;
    if (xdrs->x_op == XDR_DECODE) {
        // The count is zeroed on refusal because later loops and the release rely on it matching
        // the bitmap.
        if (!xdrCountFits_(xdrs, host->nBitmap, 4, INT32_MAX / 8)) {
            host->nBitmap = 0;
            return 0;
        }
        if (host->nBitmap > 0) {
            host->bitmap = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(host->nBitmap), sizeof(uint32_t)));
            if (!host->bitmap) {
                host->nBitmap = 0;
                return 0;
            }
        }
    } else if (host->nBitmap > 0 && !host->bitmap) {
        return 0;
    }
    for (int32_t i = 0; i < host->nBitmap; ++i)
        if (!xdr_u_int(xdrs, &host->bitmap[i])) return 0;
    return xdr_int(xdrs, &host->lastWord);
}

namespace {

// Steps 4 to 8 of the reply: the per-host items after the host records.
int perHostItems(XDR* xdrs, hostInfoReply* reply, int version) {
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // Each item travels for all hosts before the next item starts, so the loops stay separate and
    // in this order.
    for (int32_t i = 0; i < reply->nHosts; ++i) {
        shortHInfo& host = reply->hosts[i];
        if (!decoding || version >= 7) {
            if (!xdr_int(xdrs, &host.secondFull)) return 0;
        } else {
            // Before version 7 only the 16-bit half from the host record exists, and it serves as
            // the full value.
            host.secondFull = host.carried[1];
        }
    }
    for (int32_t i = 0; i < reply->nHosts; ++i) {
        shortHInfo& host = reply->hosts[i];
        if (decoding) {
            host.bitmap2 = nullptr;
            if (host.nBitmap > 0) {
                // Allocated even when the version carries no second bitmap, so that after decoding
                // it has as many words as the first, all zero if none were sent.
                host.bitmap2 = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(host.nBitmap), sizeof(uint32_t)));
                if (!host.bitmap2) return 0;
            }
            if (version < 14) continue;
        }
        for (int32_t w = 0; w < host.nBitmap; ++w) {
            // An encoder without a second bitmap still sends nBitmap zero words, because the
            // reader expects exactly that many.
            uint32_t zero = 0;
            if (!xdr_u_int(xdrs, host.bitmap2 ? &host.bitmap2[w] : &zero)) return 0;
        }
    }
    for (int32_t i = 0; i < reply->nHosts; ++i) {
        shortHInfo& host = reply->hosts[i];
        if (decoding && version < 15) {
            host.pair[0] = 2;
            host.pair[1] = 1;
        } else if (!xdr_int(xdrs, &host.pair[0]) || !xdr_int(xdrs, &host.pair[1])) {
            return 0;
        }
    }
    // Addresses travel as the common runtime's numeric text (46 characters).
    for (int32_t i = 0; i < reply->nHosts; ++i) {
        shortHInfo& host = reply->hosts[i];
        char text[MOX_ADDRTEXTLEN + 1] = "";
        if (decoding) {
            std::memset(&host.address, 0, sizeof(host.address));
            if (version < 16) continue;
            if (!xdr_strIn_(xdrs, text, MOX_ADDRTEXTLEN)) return 0;
            // An empty text is accepted and leaves the address zeroed; a text that does not parse
            // fails the whole reply.
            if (text[0] && crv_stringToSockaddr(reinterpret_cast<sockaddr*>(&host.address), text) < 0) return 0;
        } else {
            const char* shown =
                crv_sockaddrToString(reinterpret_cast<const sockaddr*>(&host.address), text, sizeof(text));
            // An address that cannot be shown goes out as empty text, which the reader accepts as
            // no address.
            if (!shown) text[0] = '\0';
            if (!xdr_strIn_(xdrs, text, MOX_ADDRTEXTLEN)) return 0;
        }
    }
    for (int32_t i = 0; i < reply->nHosts; ++i) {
        shortHInfo& host = reply->hosts[i];
        if (decoding && version < 18) {
            host.v18[0] = -1;
            // Relies on the pair loop having run: data before version 15 has pair[1] set to 1
            // there, so this becomes 1 as well.
            host.v18[1] = host.pair[1];
            host.v18[2] = -1;
            continue;
        }
        for (int32_t& word : host.v18)
            if (!xdr_int(xdrs, &word)) return 0;
    }
    return 1;
}

}  // namespace

// Decodes into a single block that g_hostBlock remembers. A decoded reply is valid until the next
// decode or its own XDR_FREE, which empties the slot so that the block is freed once.
extern "C" int xdr_hostInfoReply_(XDR* xdrs, struct hostInfoReply* reply, struct QrtHeader* header) {
    const int version = header ? static_cast<int>(header->version) : static_cast<int>(QRT_HEADER_VERSION);
    if (xdrs->x_op == XDR_FREE) {
        if (reply->hosts == g_hostBlock.hosts) g_hostBlock = HostBlock();
        releaseHosts(reply->hosts, reply->nHosts);
        reply->hosts = nullptr;
        reply->nHosts = 0;
        return 1;
    }
    if (xdrs->x_op == XDR_DECODE) reply->hosts = nullptr;
    if (!xdr_int(xdrs, &reply->nHosts) || !xdr_int(xdrs, &reply->nFloats) ||
        !xdr_configSection_(xdrs, &reply->section, header)) {
        if (xdrs->x_op == XDR_DECODE) reply->nHosts = 0;
        return 0;
    }
    if (xdrs->x_op == XDR_DECODE) {
        // The previous decode's block goes first; then the host and float
        // counts are checked against the bytes that are really there.
        releaseHosts(g_hostBlock.hosts, g_hostBlock.count);
        g_hostBlock = HostBlock();
        // Widened to 64 bits before multiplying so that a large count cannot overflow; a negative
        // count becomes -1 and is refused below. With 11 floats a host needs at least 40 + 44 = 84
        // bytes.
        const int64_t floatBytes = reply->nFloats >= 0 ? static_cast<int64_t>(reply->nFloats) * 4 : -1;
        if (floatBytes < 0 || !xdrCountFits_(xdrs, reply->nHosts, kMinHostBytes + floatBytes, INT32_MAX)) {
            qserrno = 1;
            reply->nHosts = 0;
            return 0;
        }
        if (reply->nHosts > 0) {
            const size_t records = static_cast<size_t>(reply->nHosts) * sizeof(shortHInfo);
            const size_t floats = static_cast<size_t>(reply->nHosts) * static_cast<size_t>(reply->nFloats);
            // One zeroed block holds the host records followed by all floats. The zeros matter on
            // failure, when the bitmap pointers of hosts not yet decoded must be null.
            char* block = static_cast<char*>(std::calloc(1, records + floats * sizeof(float)));
            if (!block) {
                qserrno = 23;
                reply->nHosts = 0;
                return 0;
            }
            reply->hosts = reinterpret_cast<shortHInfo*>(block);
            float* floatArea = reinterpret_cast<float*>(block + records);
            // Host i gets its own run of nFloats values: with 11 floats, host 2 starts at float
            // 22.
            for (int32_t i = 0; i < reply->nHosts; ++i)
                reply->hosts[i].floats = reply->nFloats > 0 ? floatArea + static_cast<size_t>(i) * reply->nFloats
                                                           : nullptr;
            g_hostBlock.hosts = reply->hosts;
            g_hostBlock.count = reply->nHosts;
        }
    } else if (reply->nHosts > 0 && !reply->hosts) {
        return 0;
    }
    int32_t nFloats = reply->nFloats;
    bool ok = true;
    for (int32_t i = 0; ok && i < reply->nHosts; ++i)
        ok = xdr_lenPrefixed_(xdrs, &reply->hosts[i], header, sectionHost, &nFloats) != 0;
    ok = ok && perHostItems(xdrs, reply, version);
    if (!ok && xdrs->x_op == XDR_DECODE) {
        // Must come before the count is reset, since the count decides how many hosts have their
        // bitmaps freed.
        releaseHosts(reply->hosts, reply->nHosts);
        g_hostBlock = HostBlock();
        reply->hosts = nullptr;
        reply->nHosts = 0;
    }
    return ok ? 1 : 0;
}
