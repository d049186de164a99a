#include "interfaces/marshal/MarshalCall.h"

#include "common/memory/CombinedDataBlock.h"
#include "common/memory/RecyclingAllocator.h"

#include <ace/Message_Block.h>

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

MarshalCall::~MarshalCall() {
    // The derived call's stream is gone already; it never releases a data
    // block it was given.
    if (firstBlock_) firstBlock_->release();
}

bool MarshalCall::openOutput(std::optional<ACE_OutputCDR>& output, size_t sizeHint, bool gapFree) {
    output.reset();
    if (firstBlock_) firstBlock_->release();
    // A call's blocks come and go once per call: recycled, not the C heap's.
    // Room for the stream's own alignment of its start, as it keeps itself.
    const size_t capacity = (sizeHint ? sizeHint : static_cast<size_t>(ACE_CDR::DEFAULT_BUFSIZE)) + ACE_CDR::MAX_ALIGNMENT;
    firstBlock_ = newCombinedDataBlock(capacity, !gapFree);
    if (firstBlock_ != nullptr) {
        output.emplace(firstBlock_, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, RecyclingAllocator::instance(), MEMCPY_TRADEOFF,
                       CDR_MAJOR, CDR_MINOR);
        if (output->begin() != nullptr && output->good_bit()) return true;
        output.reset();
        firstBlock_->release();
        firstBlock_ = nullptr;
    }
    errno = ENOMEM;
    return false;
}

}  // namespace corvCDRMarshal
