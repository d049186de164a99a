#include "servers/ork/persistence/SwimFooter.h"

#include <ace/ACE.h>
#include <ace/CDR_Stream.h>

#include <cstring>

namespace {
const size_t CHECKED_BYTES = 28;
const ACE_CDR::Octet LITTLE_ENDIAN_FLAG = 1;
}  // namespace

void SwimFooter::encode(char* out) {
    // CDR skips the alignment octets after the flag without writing them:
    // a zeroed buffer makes them 0, and the checksum covers them as stored.
    alignas(ACE_CDR::MAX_ALIGNMENT) char buffer[SIZE + ACE_CDR::MAX_ALIGNMENT] = {};
    ACE_OutputCDR stream(buffer, sizeof(buffer), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
    stream.write_octet(LITTLE_ENDIAN_FLAG);
    stream.write_ulong(attributes.encode());
    stream.write_ulong(next);
    stream.write_ulong(previous);
    stream.write_ulong(sequence);
    stream.write_ulong(total);
    stream.write_ulong(length);
    const char* written = stream.buffer();
    stream.write_ulong(ACE::crc32(written, CHECKED_BYTES));
    std::memcpy(out, written, SIZE);
}

bool SwimFooter::decode(const char* in) {
    alignas(ACE_CDR::MAX_ALIGNMENT) char buffer[SIZE];
    std::memcpy(buffer, in, SIZE);
    ACE_InputCDR stream(buffer, SIZE);
    ACE_CDR::Octet order = 0;
    ACE_CDR::ULong word = 0, checksum = 0;
    stream.read_octet(order);
    stream.reset_byte_order(order);
    stream.read_ulong(word);
    stream.read_ulong(next);
    stream.read_ulong(previous);
    stream.read_ulong(sequence);
    stream.read_ulong(total);
    stream.read_ulong(length);
    stream.read_ulong(checksum);
    attributes.decode(word);
    return stream.good_bit() && checksum == ACE::crc32(buffer, CHECKED_BYTES);
}
