#include "interfaces/instance/SERLRecordHeader.h"

#include "common/memory/ZeroFilledAllocator.h"

#include <ace/ACE.h>

#include <cstring>

namespace {
const size_t CHECKED = 20;

uint32_t decode(const char* at, bool little) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value |= uint32_t(static_cast<unsigned char>(at[little ? i : 3 - i])) << (8 * i);
    return value;
}
}  // namespace

SERLRecordHeader::SERLRecordHeader() : SERLRecordHeader(0, 0, 0, 0) {}

// The zero-filled buffer writes the three alignment octets as zero, so the
// checksum covers known octets.
SERLRecordHeader::SERLRecordHeader(uint32_t version, int32_t event, uint32_t opcode, uint32_t bodysize)
    : version_(version),
      event_(event),
      opcode_(opcode),
      bodysize_(bodysize),
      encoder_(SIZE, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, ZeroFilledAllocator::instance(), nullptr, nullptr, 256, 1, 2),
      checksum_(0) {}

const ACE_Message_Block* SERLRecordHeader::toCdr() {
    encoder_.write_boolean(true);
    encoder_.write_ulong(version_);
    encoder_.write_long(event_);
    encoder_.write_ulong(opcode_);
    encoder_.write_ulong(bodysize_);
    // The 20 octets just written end at the current block's write position.
    checksum_ = ACE::crc32(encoder_.current()->wr_ptr() - CHECKED, CHECKED, 0);
    encoder_.write_ulong(checksum_);
    return encoder_.begin();
}

bool SERLRecordHeader::fromCdr(const ACE_Message_Block* block) {
    if (!block || block->length() < SIZE) return false;
    const char* at = block->rd_ptr();
    const uint32_t computed = ACE::crc32(at, CHECKED, 0);
    const bool little = at[0] != 0;
    version_ = decode(at + 4, little);
    event_ = static_cast<int32_t>(decode(at + 8, little));
    opcode_ = decode(at + 12, little);
    bodysize_ = decode(at + 16, little);
    checksum_ = decode(at + 20, little);
    return checksum_ == computed;
}
