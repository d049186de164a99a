#include "interfaces/instance/SiCdrHeader.h"

#include <cstring>

namespace si {

namespace {
uint32_t decode(const char* at, size_t width, bool little) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        const uint32_t octet = static_cast<unsigned char>(at[little ? i : width - 1 - i]);
        value |= octet << (8 * i);
    }
    return value;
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
    version_ = static_cast<uint16_t>(decode(octets + 2, 2, little));
    opCode_ = static_cast<uint16_t>(decode(octets + 4, 2, little));
    length_ = decode(octets + 8, 4, little);
    reserved1_ = decode(octets + 12, 4, little);
    reserved2_ = decode(octets + 16, 4, little);
    return true;
}

}  // namespace si
