#ifndef INTERFACES_SIBODYREADER_H
#define INTERFACES_SIBODYREADER_H

#include <cstddef>
#include <cstdint>
#include <string>

class ACE_Data_Block;
class ACE_Message_Block;
class IVorErrorInfo;

namespace si {

// Reads the fields of one body in place, little-endian, in order, each
// number at its natural boundary counted from the body's first octet
// (wherever the body lies in memory). A field the body holds no octets for
// keeps its value, and so does every field after it (read answers false). A
// string or octet-sequence count that claims more octets than are left, or
// more than a frame may hold, makes the body malformed; a buffer that cannot
// be had makes it short of memory. Either stops the reading.
class BodyReader {
public:
    BodyReader(const char* octets, size_t length) : octets_(octets), length_(length) {}
    // Reads the octets of `body`, a block whose references any thread may
    // count (a received body): octet fields share its data block instead of
    // copying their octets.
    explicit BodyReader(const ACE_Message_Block& body);
    // The same for octets that lie in `shared`, such a block.
    BodyReader(const char* octets, size_t length, ACE_Data_Block* shared)
        : octets_(octets), length_(length), shared_(shared) {}

    // The numbers are read inline: a body is mostly numbers.
    bool readULong(uint32_t& value) {
        const unsigned char* at = next(4);
        if (!at) return false;
        value = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
        return true;
    }
    bool readLong(int32_t& value) {
        uint32_t read = 0;
        if (!readULong(read)) return false;
        value = static_cast<int32_t>(read);
        return true;
    }
    bool readUShort(uint16_t& value) {
        const unsigned char* at = next(2);
        if (!at) return false;
        value = static_cast<uint16_t>(at[0] | at[1] << 8);
        return true;
    }
    bool readBoolean(bool& value) {
        const unsigned char* at = next(1);
        if (!at) return false;
        value = *at != 0;
        return true;
    }
    bool readText(std::string& value);
    // A new block of exactly the count's octets; the count 0 leaves block null.
    bool readOctets(ACE_Message_Block*& block);
    // The error part of an answer (the code and, when it is not 0, the
    // record's fields); a new VorErrorInfo, or null for the code 0.
    bool readError(IVorErrorInfo*& error) {
        uint32_t code = 0;
        if (!readULong(code) || code == 0) return usable();
        return readErrorRecord(code, error);
    }

    bool malformed() const { return malformed_; }
    bool outOfMemory() const { return outOfMemory_; }

private:
    bool usable() const { return !ended_ && !malformed_ && !outOfMemory_; }
    // The next number's `size` octets (1, 2 or 4) at its boundary, the
    // reading moved past them; null when the reading stopped, or when they
    // are not all there (the body ended: the reading stops).
    const unsigned char* next(size_t size) {
        if (!usable()) return nullptr;
        const size_t start = (at_ + size - 1) & ~(size - 1);
        if (start > length_ || length_ - start < size) {
            ended_ = true;
            return nullptr;
        }
        at_ = start + size;
        return reinterpret_cast<const unsigned char*>(octets_ + start);
    }
    // The fields of an error record after its code.
    bool readErrorRecord(uint32_t code, IVorErrorInfo*& error);
    // A count's octets after it: there and within a frame, else malformed.
    const char* counted(uint64_t count, size_t elementSize = 1);

    const char* octets_;
    size_t length_;
    ACE_Data_Block* shared_ = nullptr;
    size_t at_ = 0;
    bool ended_ = false;
    bool malformed_ = false;
    bool outOfMemory_ = false;
};

}  // namespace si

#endif
