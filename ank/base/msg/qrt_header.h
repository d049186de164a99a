#ifndef ANK_BASE_QRT_HEADER_H
#define ANK_BASE_QRT_HEADER_H

// The request header of the base library's framed protocol and the framed
// exchange over any descriptor. A message is the header (four big-endian
// words, six in strict mode: seed and check word) and an XDR body of
// `length` bytes. Strict mode is decided once per process from
// QRT_STRICT_CHECKING, else QRT_SECURE_COMM ("y" in any case); both ends
// must agree, nothing on the wire says which.

#include "xdr.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct QrtHeader {
    int16_t opCode;
    uint16_t refCode;
    uint8_t version;  // always sent as 19
    uint8_t reserved8;
    uint16_t reserved16;
    uint32_t length;  // body bytes after the header
    uint32_t flags;
    uint32_t checkSeed;  // strict mode only
    uint32_t checkWord;  // strict mode only, computed by the encoder
};

enum { QRT_HEADER_VERSION = 19, QRT_HEADER_MAX = 24 };

// Read functions give the bytes obtained, write functions the bytes written.
typedef int (*qrtReadFn_t)(int fd, char* buffer, int length);
typedef int (*qrtWriteFn_t)(int fd, const char* data, int length);

int isStrictChecking_(void);
// 24 in strict mode, else 16.
int getHdrSize_(void);
// version 19; refCode, reserved fields, length and flags 0.
void initHeader_(struct QrtHeader* header);
void setCheckWord_(struct QrtHeader* header);
int verifyCheckWord_(const struct QrtHeader* header);
// 1..32759, then 1 again.
int nextRefCode_(void);
// ORs its own counter into the word's top 16 bits, then advances it.
uint32_t* tagRefCode_(uint32_t* word);

// The header coder; decoding fails on a strict header whose check word
// does not match. 1 or 0.
int xdr_msgHeader_(XDR* xdrs, struct QrtHeader* header);
// Encodes the header into buffer (header size). 1, or 0 with qserrno 1.
int encodeMsgHeader_(char* buffer, struct QrtHeader* header);
// Header, then the authentication record and body; the length is the bytes
// after the header unless options bit 0 keeps the caller's. auth, when
// given, is a QrtAuthRecord (auth_xdr.h).
int xdr_encodeMsg_(XDR* xdrs, void* body, struct QrtHeader* header, xdrMsgProc_t coder, int options, void* auth);

// 0; -1 with qserrno 1 (coding); -2 with qserrno 2 (short read or write).
int readDecodeHdr_(int fd, char* buffer, qrtReadFn_t readFn, XDR* xdrs, struct QrtHeader* header);
// The body of `header->length` bytes into buffer, decoded through xdrs,
// which was created over buffer with its size: a longer body gives -1 with
// qserrno 84 before anything is read.
int readDecodeMsg_(int fd, char* buffer, struct QrtHeader* header, qrtReadFn_t readFn, XDR* xdrs, void* body,
                   xdrMsgProc_t coder, void* auth);
int writeEncodeMsg_(int fd, char* buffer, int size, struct QrtHeader* header, void* body, qrtWriteFn_t writeFn,
                    xdrMsgProc_t coder, int options);
int writeEncodeHdr_(int fd, struct QrtHeader* header, qrtWriteFn_t writeFn);
// The next message's body in a new buffer (caller frees), its length in
// *length; none with -1 (qserrno 2, or 84 for a length above 256 MiB or
// negative), none with 0 for an empty body.
char* recvMsgBody_(int sock, int* length);

// ---- generic records ------------------------------------------------------
struct stringLen {
    char* name;  // caller's buffer of len + 1 bytes when decoding
    int len;     // maximum length
};
int xdr_stringLen(XDR* xdrs, struct stringLen* text);
// As xdr_stringLen, a text of 256 characters or more travels in an
// extension list (key 20) after the field; protocol 16 and older have no list.
int xdr_stringLenExt_(XDR* xdrs, struct stringLen* text, struct QrtHeader* header);
// A 16-byte value as four unsigned words.
int xdr_quadWord_(XDR* xdrs, uint32_t words[4]);
// Four words, a name of at most 64 characters (decoded into a buffer the
// next decode replaces) and an in-place text of at most 1024.
struct wordsAndTexts {
    int32_t words[4];
    char* name;
    char text[1025];
};
int xdr_wordsAndTexts_(XDR* xdrs, struct wordsAndTexts* record, struct QrtHeader* header);

#ifdef __cplusplus
}
#endif

#endif
