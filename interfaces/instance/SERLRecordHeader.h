#ifndef INTERFACES_SERLRECORDHEADER_H
#define INTERFACES_SERLRECORDHEADER_H

#include "base/Referable.h"

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include <cstdint>

// The 24-octet header in front of every record of a service event replay
// log: byte-order octet 1, three zero octets, version, event, opcode,
// bodysize (32-bit, little-endian) and the CRC-32 (ISO 3309, initial value
// 0) of the first 20 octets as written.
class SERLRecordHeader : public Referable {
public:
    static const size_t SIZE = 24;

    SERLRecordHeader();
    SERLRecordHeader(uint32_t version, int32_t event, uint32_t opcode, uint32_t bodysize);

    // Encodes the header into its own stream and returns that stream's first
    // block, which stays the header's. Encoding again appends a second copy.
    const ACE_Message_Block* toCdr();
    // Decodes the header at the block's read position into the fields and
    // answers whether its checksum is right; the fields are filled either
    // way. A block shorter than 24 octets answers false and changes nothing.
    bool fromCdr(const ACE_Message_Block* block);

    uint32_t getVersion() const { return version_; }
    int32_t getEvent() const { return event_; }
    uint32_t getOpcode() const { return opcode_; }
    uint32_t getBodysize() const { return bodysize_; }
    uint32_t getChecksum() const { return checksum_; }

private:
    uint32_t version_;
    int32_t event_;
    uint32_t opcode_;
    uint32_t bodysize_;
    ACE_OutputCDR encoder_;
    uint32_t checksum_;
};

#endif
