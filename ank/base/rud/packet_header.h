#ifndef ANK_BASE_RUD_PACKET_HEADER_H
#define ANK_BASE_RUD_PACKET_HEADER_H

// The message header of the orchestration client's protocol and its coder.

#include "ank/base/xdr/xdr.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The header of every orchestration message: seven signed 32-bit words,
// 28 bytes on the wire.
typedef struct PacketHeader {
    int32_t version;  // 5 in every message sent
    int32_t opCode;
    int32_t length;  // body bytes after the header
    int32_t reserved1;
    int32_t status;  // a reply's status: 0, or an error number
    int32_t reserved2;
    int32_t reserved3;
} PacketHeader;

enum { PACKET_HEADER_VERSION = 5, PACKET_HEADER_SIZE = 28 };

// All words 0, version 5.
void initPacketHeader_(PacketHeader* header);
// The seven words in order; no value is checked. 1 or 0.
int xdr_packetHeader_(XDR* xdrs, PacketHeader* header);

#ifdef __cplusplus
}
#endif

#endif
