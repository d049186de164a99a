#ifndef ANK_BASE_XDR_H
#define ANK_BASE_XDR_H

// External Data Representation (RFC 4506): the memory stream and the
// primitive coders every record coder is built from. A coder encodes,
// decodes or frees according to the stream's operation and gives 1 on
// success, 0 on failure.
//
// These names are also the C library's old RPC names: this header stands
// alone (no system RPC header may be included beside it) and the library is
// built with hidden symbols, so its callers always get these coders.
// xdr_long and xdr_u_long code 32-bit values (a C long is 64 bits here).

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum xdr_op { XDR_ENCODE = 0, XDR_DECODE = 1, XDR_FREE = 2 };

typedef struct XDR XDR;

struct xdr_ops {
    int (*x_getlong)(XDR* xdrs, int32_t* word);
    int (*x_putlong)(XDR* xdrs, const int32_t* word);
    int (*x_getbytes)(XDR* xdrs, char* buffer, uint32_t length);
    int (*x_putbytes)(XDR* xdrs, const char* buffer, uint32_t length);
    uint32_t (*x_getpostn)(XDR* xdrs);
    int (*x_setpostn)(XDR* xdrs, uint32_t position);
    int32_t* (*x_inline)(XDR* xdrs, uint32_t length);
    void (*x_destroy)(XDR* xdrs);
};

struct XDR {
    enum xdr_op x_op;
    const struct xdr_ops* x_ops;
    char* x_public;   // not used by the memory stream
    char* x_private;  // cursor
    char* x_base;     // start of the buffer
    int32_t x_handy;  // bytes left between cursor and end; negative once failed
};

// A coder: (stream, record[, further arguments]) -> 1 or 0.
typedef int (*xdrproc_t)(XDR*, void*, ...);

struct xdr_discrim {
    int32_t value;
    xdrproc_t proc;
};

struct netobj {
    uint32_t n_len;
    char* n_bytes;
};

// The message header of the framed exchange, coded elsewhere.
struct QrtHeader;
typedef int (*xdrMsgProc_t)(XDR*, void*, struct QrtHeader*);

// The stream over the caller's buffer (size bytes); the buffer may be null
// with size 0 for freeing.
void xdrmem_create(XDR* xdrs, char* buffer, uint32_t size, enum xdr_op op);

int xdr_void(void);
int xdr_long(XDR* xdrs, int32_t* value);
int xdr_u_long(XDR* xdrs, uint32_t* value);
int xdr_int(XDR* xdrs, int32_t* value);
int xdr_u_int(XDR* xdrs, uint32_t* value);
int xdr_enum(XDR* xdrs, int32_t* value);
int xdr_int32(XDR* xdrs, int32_t* value);  // also floats, as their bit pattern
int xdr_short(XDR* xdrs, int16_t* value);
int xdr_u_short(XDR* xdrs, uint16_t* value);
int xdr_char(XDR* xdrs, char* value);
int xdr_u_char(XDR* xdrs, unsigned char* value);
int xdr_bool(XDR* xdrs, int32_t* value);
int xdr_hyper(XDR* xdrs, int64_t* value);
// length bytes and zero padding up to a multiple of four.
int xdr_opaque(XDR* xdrs, char* buffer, uint32_t length);
// Counted bytes; decoding into a null *buffer allocates exactly the length.
int xdr_bytes(XDR* xdrs, char** buffer, uint32_t* length, uint32_t maximum);
// Counted string, no terminator on the wire; decoding into a null *text
// allocates length + 1 bytes (a caller's buffer must hold maximum + 1).
int xdr_string(XDR* xdrs, char** text, uint32_t maximum);
int xdr_wrapstring(XDR* xdrs, char** text);
int xdr_netobj(XDR* xdrs, struct netobj* object);
int xdr_vector(XDR* xdrs, char* base, uint32_t count, uint32_t elementSize, xdrproc_t coder);
int xdr_union(XDR* xdrs, int32_t* discriminant, char* arm, const struct xdr_discrim* choices, xdrproc_t otherwise);
// Runs the coder on a freeing stream.
void xdr_free(xdrproc_t coder, void* record);
void xdrFreeMsg_(xdrMsgProc_t coder, void* record, struct QrtHeader* header);
// Bytes the string takes on the wire (4 for none).
int xdrStringSize_(const char* text);

#ifdef __cplusplus
}
#endif

#endif
