/*
 * Opens the output stream for a call and frames it with one leading boolean naming the byte order
 * of what follows. The stream is little-endian, so the flag written is true; the reader switches
 * its stream to match, which is why the header has to be read before any multi-octet value.
 */
#include "MarshalCall.h"

#include "RecyclingAllocator.h"
#include "ZeroFilledAllocator.h"

#include <cerrno>
#include <new>

namespace corvCDRMarshal {

namespace {
const size_t MEMCPY_TRADEOFF = 256;
const ACE_CDR::Octet CDR_MAJOR = 1;
const ACE_CDR::Octet CDR_MINOR = 2;
}  // namespace

void MarshalCall::writeHeader(ACE_OutputCDR& out) { out.write_boolean(true); }

bool MarshalCall::readHeader(ACE_InputCDR& in) {
    ACE_CDR::Boolean littleEndian = false;
    if (!in.read_boolean(littleEndian)) return false;
    in.reset_byte_order(littleEndian ? ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN : ACE_CDR::BYTE_ORDER_BIG_ENDIAN);
    return in.good_bit();
}

bool MarshalCall::openOutput(std::optional<ACE_OutputCDR>& output, size_t sizeHint) {
    // A call's blocks come and go once per call: recycled, not the C heap's.
    output.emplace(sizeHint, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, ZeroFilledAllocator::instance(),
                   RecyclingAllocator::instance(), RecyclingAllocator::instance(), MEMCPY_TRADEOFF, CDR_MAJOR, CDR_MINOR);
    // A stream without a first block counts as out of memory, and the optional is left empty.
    if (output->begin() == nullptr || !output->good_bit()) {
        output.reset();
        errno = ENOMEM;
        return false;
    }
    return true;
}

}  // namespace corvCDRMarshal
