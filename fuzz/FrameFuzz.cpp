// The message frame reader and the name handshake: a peer's byte stream,
// cut into the reads the reader asks for, frame after frame.
#include "fuzz/FuzzSupport.h"
#include "messaging/core/Protocol.h"

#include <ace/Message_Block.h>

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint32_t handshake = tranzo::typeHash(tranzo::handshakeType());
    tranzo::Protocol reader;
    uint32_t wanted = reader.headerSize();
    size_t at = 0;
    while (at < size && reader.valid()) {
        char* to = reader.writePosition();
        if (!to) break;
        const uint32_t count = static_cast<uint32_t>(std::min<size_t>(wanted, size - at));
        std::memcpy(to, data + at, count);
        at += count;
        if (count < wanted) break;  // the peer stopped mid-read
        wanted = reader.onData(count);
        if (wanted == 0) {
            if (!reader.valid()) break;
            const uint32_t type = reader.typeHash();
            ACE_Message_Block* body = reader.takeMessage();
            if (body && type == handshake) tranzo::handshakeName(body);
            if (body) body->release();
            wanted = reader.headerSize();
        }
    }
    return 0;
}
