#ifndef SDK_BASE_OFFSETCDRREADER_H
#define SDK_BASE_OFFSETCDRREADER_H

#include <cstddef>
#include <cstdint>

namespace kelo {

// A CDR reader over octets it does not own, aligning each value by its
// offset from the first octet, never by memory address: a body that sits at
// any address inside a received frame reads the same. ACE's reader aligns by
// address, so it cannot read such a body in place. A read that finds too few
// octets fails and leaves the reader at the end; nothing is rolled back.
class OffsetCdrReader {
public:
    OffsetCdrReader(const char* data, size_t length) : data_(data), length_(length) {}

    // Values after this are read little-endian (true) or big-endian (false).
    void setLittleEndian(bool little) { little_ = little; }

    size_t remaining() const { return length_ - position_; }

    bool readOctet(uint8_t& value);
    bool readInt16(int16_t& value) { return readAligned(&value, 2); }
    bool readUInt16(uint16_t& value) { return readAligned(&value, 2); }
    bool readInt32(int32_t& value) { return readAligned(&value, 4); }
    bool readUInt32(uint32_t& value) { return readAligned(&value, 4); }
    bool readInt64(int64_t& value) { return readAligned(&value, 8); }
    bool readUInt64(uint64_t& value) { return readAligned(&value, 8); }
    bool readFloat(float& value) { return readAligned(&value, 4); }
    bool readDouble(double& value) { return readAligned(&value, 8); }
    // count octets, unaligned, copied as they are.
    bool readOctets(void* out, size_t count);

private:
    bool readAligned(void* out, size_t width);
    bool fail();

    const char* data_;
    size_t length_;
    size_t position_ = 0;
    bool little_ = true;
};

}  // namespace kelo

#endif
