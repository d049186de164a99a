#include "interfaces/instance/SiCdrHeader.h"

#include <cstring>

#include <endian.h>

namespace si {

namespace {
// Each number is one load, turned round when the header's byte order is
// not the machine's.
uint16_t decode16(const char* at, bool little) {
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return little ? le16toh(value) : be16toh(value);
}
uint32_t decode32(const char* at, bool little) {
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return little ? le32toh(value) : be32toh(value);
}
}  // namespace

void CdrHeader::write(char* octets) const {
    // The byte order's flag, then each number at its boundary; the padding
    // and the two reserved words zero.
    const unsigned char header[20] = {1, 0,
                                      static_cast<unsigned char>(version_), static_cast<unsigned char>(version_ >> 8),
                                      static_cast<unsigned char>(opCode_), static_cast<unsigned char>(opCode_ >> 8),
                                      0, 0,
                                      static_cast<unsigned char>(length_), static_cast<unsigned char>(length_ >> 8),
                                      static_cast<unsigned char>(length_ >> 16), static_cast<unsigned char>(length_ >> 24)};
    std::memcpy(octets, header, sizeof header);
}

bool CdrHeader::read(const char* octets, size_t length) {
    if (!octets || length < size()) return false;
    const bool little = octets[0] != 0;
    version_ = decode16(octets + 2, little);
    opCode_ = decode16(octets + 4, little);
    length_ = decode32(octets + 8, little);
    reserved1_ = decode32(octets + 12, little);
    reserved2_ = decode32(octets + 16, little);
    return true;
}

}  // namespace si
