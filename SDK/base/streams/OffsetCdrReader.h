#ifndef SDK_BASE_OFFSETCDRREADER_H
#define SDK_BASE_OFFSETCDRREADER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kelo {

// A CDR reader over octets it does not own, aligning each value by its
// offset from the first octet, never by memory address: a body that sits at
// any address inside a received frame reads the same. ACE's reader aligns by
// address, so it cannot read such a body in place. A read that finds too few
// octets fails and leaves the reader at the end; nothing is rolled back.
// The reads are inline and of fixed width: a task's result reads a dozen
// items through them, and an out-of-line read of any width copied each
// value twice through memcpy calls.
class OffsetCdrReader {
public:
    OffsetCdrReader(const char* data, size_t length) : data_(data), length_(length) {}

    // Values after this are read little-endian (true) or big-endian (false).
    void setLittleEndian(bool little) { little_ = little; }

    size_t remaining() const { return length_ - position_; }

    bool readOctet(uint8_t& value) {
        if (remaining() < 1) return fail();
        value = static_cast<uint8_t>(data_[position_++]);
        return true;
    }
    bool readInt16(int16_t& value) { return readAligned<2>(&value); }
    bool readUInt16(uint16_t& value) { return readAligned<2>(&value); }
    bool readInt32(int32_t& value) { return readAligned<4>(&value); }
    bool readUInt32(uint32_t& value) { return readAligned<4>(&value); }
    bool readInt64(int64_t& value) { return readAligned<8>(&value); }
    bool readUInt64(uint64_t& value) { return readAligned<8>(&value); }
    bool readFloat(float& value) { return readAligned<4>(&value); }
    bool readDouble(double& value) { return readAligned<8>(&value); }
    // count octets, unaligned, copied as they are.
    bool readOctets(void* out, size_t count);

private:
    template <size_t WIDTH>
    bool readAligned(void* out) {
        const size_t padding = (WIDTH - position_ % WIDTH) % WIDTH;
        if (remaining() < padding || remaining() - padding < WIDTH) return fail();
        position_ += padding;
        char value[WIDTH];
        std::memcpy(value, data_ + position_, WIDTH);
        if (little_ != HOST_IS_LITTLE_ENDIAN)
            for (size_t low = 0, high = WIDTH - 1; low < high; ++low, --high) std::swap(value[low], value[high]);
        std::memcpy(out, value, WIDTH);
        position_ += WIDTH;
        return true;
    }
    bool fail() {
        position_ = length_;
        return false;
    }

    static constexpr bool HOST_IS_LITTLE_ENDIAN = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

    const char* data_;
    size_t length_;
    size_t position_ = 0;
    bool little_ = true;
};

}  // namespace kelo

#endif
