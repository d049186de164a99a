#include "interfaces/marshal/MarshalCall.h"

#include "common/memory/CombinedDataBlock.h"
#include "common/memory/RecyclingAllocator.h"
#include "common/wire/CdrReads.h"
#include "common/wire/CdrWrites.h"

#include <ace/Message_Block.h>

#include <cerrno>
#include <new>

namespace corvCDRMarshal {

namespace {
const size_t MEMCPY_TRADEOFF = 256;
const ACE_CDR::Octet CDR_MAJOR = 1;
const ACE_CDR::Octet CDR_MINOR = 2;
}  // namespace

void MarshalCall::writeHeader(ACE_OutputCDR& out) { cdrwrites::writeOctet(out, 1); }

bool MarshalCall::readHeader(ACE_InputCDR& in) {
    ACE_CDR::Octet littleEndian = 0;
    if (!cdrreads::readOctet(in, littleEndian)) return false;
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
    // Room for the stream's own alignment of its start, as it keeps itself,
    // and for the frame's header in front of the body.
    const size_t capacity = (sizeHint ? sizeHint : static_cast<size_t>(ACE_CDR::DEFAULT_BUFSIZE)) +
                            ACE_CDR::MAX_ALIGNMENT + tranzo::Protocol::HEADER_SIZE;
    firstBlock_ = newCombinedDataBlock(capacity, !gapFree);
    if (firstBlock_ != nullptr) {
        output.emplace(firstBlock_, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, RecyclingAllocator::instance(), MEMCPY_TRADEOFF,
                       CDR_MAJOR, CDR_MINOR);
        if (output->begin() != nullptr && output->good_bit()) {
            startAfterHeaderRoom(*output);
            return true;
        }
        output.reset();
        firstBlock_->release();
        firstBlock_ = nullptr;
    }
    errno = ENOMEM;
    return false;
}

void MarshalCall::restartOutput(ACE_OutputCDR& output) {
    output.reset();
    startAfterHeaderRoom(output);
}

void MarshalCall::startAfterHeaderRoom(ACE_OutputCDR& output) {
    // The stream aligns its values by their addresses; the room is a whole
    // number of its largest alignment, so every value keeps its offset from
    // the body's first byte.
    static_assert(tranzo::Protocol::HEADER_SIZE % ACE_CDR::MAX_ALIGNMENT == 0, "the room keeps the alignment");
    ACE_Message_Block* start = const_cast<ACE_Message_Block*>(output.begin());
    start->rd_ptr(tranzo::Protocol::HEADER_SIZE);
    start->wr_ptr(tranzo::Protocol::HEADER_SIZE);
    sendRecord().setHeaderRoom(true);
}

}  // namespace corvCDRMarshal
