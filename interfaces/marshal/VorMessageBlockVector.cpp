#include "interfaces/marshal/VorMessageBlockVector.h"

#include "common/wire/CdrInput.h"
#include "messaging/wire/WireValues.h"

#include <cerrno>
#include <new>

namespace {
// A block on the wire takes at least its 4-byte length.
const size_t BLOCK_MIN_BYTES = 4;
}

VorMessageBlockVector& VorMessageBlockVector::operator=(VorMessageBlockVector&& other) {
    if (this != &other) {
        releaseAll();
        std::vector<ACE_Message_Block*>::operator=(std::move(other));
    }
    return *this;
}

VorMessageBlockVector::~VorMessageBlockVector() { releaseAll(); }

void VorMessageBlockVector::releaseAll() {
    for (ACE_Message_Block* block : *this)
        if (block) block->release();
    clear();
}

bool operator<<(ACE_OutputCDR& out, const VorMessageBlockVector& blocks) {
    if (!out.write_ulong(static_cast<ACE_CDR::ULong>(blocks.size()))) return false;
    for (const ACE_Message_Block* block : blocks) {
        if (block == nullptr) {
            if (!out.write_ulong(0)) return false;
        } else if (!(out << *block)) {
            return false;
        }
    }
    return out.good_bit();
}

bool operator>>(ACE_InputCDR& in, VorMessageBlockVector& blocks) {
    ACE_CDR::ULong count = 0;
    if (!in.read_ulong(count)) return false;
    if (!vor::fitsInStream(in, count, BLOCK_MIN_BYTES)) return false;
    try {
        blocks.reserve(blocks.size() + count);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    for (ACE_CDR::ULong i = 0; i < count; ++i) {
        ACE_Message_Block* block = nullptr;
        if (!(in >> block)) {
            if (block) block->release();
            return false;
        }
        blocks.push_back(block);
    }
    return in.good_bit();
}
