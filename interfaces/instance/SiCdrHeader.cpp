#include "interfaces/instance/SiCdrHeader.h"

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

bool CdrHeader::write(ACE_OutputCDR& out) const {
    out.write_boolean(true);
    out.write_ushort(version_);
    out.write_ushort(opCode_);
    out.write_ulong(length_);
    out.write_ulong(0);
    out.write_ulong(0);
    return out.good_bit();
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
