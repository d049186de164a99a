#ifndef ORK_PERSISTENCE_SWIMFOOTER_H
#define ORK_PERSISTENCE_SWIMFOOTER_H

#include "profile/PagingAttributes.h"
#include "servers/ork/persistence/SwimCookie.h"

#include <cstdint>

// The 32 bytes that end every stored block: byte-order octet (1, little
// endian), three alignment octets written as 0, then as 32-bit CDR values the
// attribute word (bit 31: live data), next and previous cookie, sequence
// number from 1, blocks of the message, data length of this block, and the
// CRC-32 (zlib's, initial value 0) of the 28 bytes before it.
struct SwimFooter {
    static constexpr uint32_t SIZE = 32;

    PagingAttributes attributes;
    uint32_t next = swim::NO_COOKIE;
    uint32_t previous = swim::NO_COOKIE;
    uint32_t sequence = 0;
    uint32_t total = 0;
    uint32_t length = 0;

    // Writes the 32 bytes.
    void encode(char* out);
    // Reads 32 bytes in the byte order their first octet names; true when
    // they decode whole and the checksum matches.
    bool decode(const char* in);
};

#endif
