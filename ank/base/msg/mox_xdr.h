#ifndef ANK_BASE_MOX_XDR_H
#define ANK_BASE_MOX_XDR_H

// The message layer's small coders that the load-information records are
// built from (least forms of the environment library's: a section with its
// own length, string arrays, unsigned words and allocated strings), and the
// checks every decoder makes on a peer's counts before it allocates.

#include "ank/base/msg/qrt_header.h"
#include "ank/base/xdr/xdr.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A section coder: (stream, element, header[, extra]).
typedef int (*xdrSectProc_t)(XDR*, void*, struct QrtHeader*, void*);

// A 32-bit length that counts itself and the section, then the element.
// Decoding moves to the section's start plus that length whatever the coder
// consumed, so items a newer peer appends are skipped; a length shorter
// than the length word or past the stream's end fails. The coder gets extra
// as its fourth argument; a section that fails after its element decoded
// frees the element with the coder. 1 or 0.
int xdr_lenPrefixed_(XDR* xdrs, void* element, struct QrtHeader* header, xdrSectProc_t coder, void* extra);
// count texts of at most maximum characters (and at most 511); decoding
// stores a fresh copy of each and frees the copies made so far on failure;
// freeing releases each and clears its pointer. 1 or 0.
int xdr_stringArray_(XDR* xdrs, char** texts, uint32_t maximum, int32_t count);
// An unsigned 32-bit word.
int xdr_word_(XDR* xdrs, uint32_t* word);
// A text of any length: encoding fails for none; decoding allocates length
// + 1 bytes; freeing releases it and clears the pointer.
int xdr_stringAlloc_(XDR* xdrs, char** text);

// A text of at most maximum characters in the record's own buffer of
// maximum + 1 bytes; decoding starts from an empty text, freeing does
// nothing.
int xdr_strIn_(XDR* xdrs, char* buffer, uint32_t maximum);
// Exactly size bytes as counted bytes (the length word, the bytes, padding);
// decoding clears the field first and accepts at most size bytes.
int xdr_opaqueField_(XDR* xdrs, void* field, uint32_t size);

// A single-precision float as its IEEE-754 bit pattern in xdr_int32.
int xdr_floatBits_(XDR* xdrs, float* value);

// Bytes left to decode in a memory stream (0 once it failed).
int64_t xdrBytesLeft_(const XDR* xdrs);
// 1 when a peer's count of items, each taking at least minBytes on the wire,
// is not negative, not above limit and fits in the bytes left; else 0 with
// qserrno 1.
int xdrCountFits_(const XDR* xdrs, int32_t count, int64_t minBytes, int64_t limit);

#ifdef __cplusplus
}
#endif

#endif
