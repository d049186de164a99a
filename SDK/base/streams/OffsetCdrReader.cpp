#include "OffsetCdrReader.h"

#include <algorithm>
#include <cstring>

namespace kelo {

namespace {
bool hostIsLittleEndian() {
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}
}  // namespace

bool OffsetCdrReader::fail() {
    position_ = length_;
    return false;
}

bool OffsetCdrReader::readOctet(uint8_t& value) {
    if (remaining() < 1) return fail();
    value = static_cast<uint8_t>(data_[position_++]);
    return true;
}

bool OffsetCdrReader::readOctets(void* out, size_t count) {
    if (remaining() < count) return fail();
    if (count) std::memcpy(out, data_ + position_, count);
    position_ += count;
    return true;
}

bool OffsetCdrReader::readAligned(void* out, size_t width) {
    const size_t padding = (width - position_ % width) % width;
    if (remaining() < padding || remaining() - padding < width) return fail();
    position_ += padding;
    char value[8];
    std::memcpy(value, data_ + position_, width);
    if (little_ != hostIsLittleEndian()) std::reverse(value, value + width);
    std::memcpy(out, value, width);
    position_ += width;
    return true;
}

}  // namespace kelo
