#include "SDK/base/streams/OffsetCdrReader.h"

namespace kelo {

bool OffsetCdrReader::readOctets(void* out, size_t count) {
    if (remaining() < count) return fail();
    if (count) std::memcpy(out, data_ + position_, count);
    position_ += count;
    return true;
}

}  // namespace kelo
