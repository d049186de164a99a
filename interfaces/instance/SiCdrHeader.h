#ifndef INTERFACES_SICDRHEADER_H
#define INTERFACES_SICDRHEADER_H

#include <ace/CDR_Stream.h>

#include <cstddef>
#include <cstdint>

namespace si {

// The 20-octet header in front of every instance-protocol message: byte
// order (boolean, 1 little-endian), version (ushort at 2), opCode (ushort at
// 4), length (ulong at 8: the body octets that follow) and two reserved
// ulongs, 0 when written and ignored when read.
class CdrHeader {
public:
    CdrHeader() = default;
    CdrHeader(uint16_t version, uint16_t opCode) : version_(version), opCode_(opCode) {}
    virtual ~CdrHeader() = default;

    // Writes the six fields, little-endian, into the first size() octets.
    void write(char* octets) const;
    // Reads the first 20 octets, in the byte order their first octet names;
    // false (fields unchanged) when fewer are given.
    bool read(const char* octets, size_t length);

    static size_t size() { return 20; }
    uint16_t getVersion() const { return version_; }
    uint16_t getOpCode() const { return opCode_; }
    uint32_t getLength() const { return length_; }
    void setLength(uint32_t length) { length_ = length; }

private:
    uint16_t version_ = 0;
    uint16_t opCode_ = 0;
    uint32_t length_ = 0;
    uint32_t reserved1_ = 0;
    uint32_t reserved2_ = 0;
};

}  // namespace si

#endif
