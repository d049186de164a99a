// The orchestration message header and its coder.
#include "ank/base/rud/packet_header.h"

#include <cstring>

extern "C" void initPacketHeader_(PacketHeader* header) {
    std::memset(header, 0, sizeof(*header));
    header->version = PACKET_HEADER_VERSION;
}

extern "C" int xdr_packetHeader_(XDR* xdrs, PacketHeader* header) {
    return xdr_int(xdrs, &header->version) && xdr_int(xdrs, &header->opCode) && xdr_int(xdrs, &header->length) &&
           xdr_int(xdrs, &header->reserved1) && xdr_int(xdrs, &header->status) &&
           xdr_int(xdrs, &header->reserved2) && xdr_int(xdrs, &header->reserved3);
}
