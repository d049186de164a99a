#include "profile/PagingAttributes.h"

namespace {
const uint32_t IN_USE_BIT = 31;
const uint32_t RECOVERABLE_BIT = 30;
}  // namespace

uint32_t PagingAttributes::encode() {
    assignBit(inUse_, IN_USE_BIT);
    assignBit(recoverable_, RECOVERABLE_BIT);
    return word_;
}

void PagingAttributes::decode(uint32_t word) {
    word_ = word;
    inUse_ = testBit(IN_USE_BIT);
    recoverable_ = testBit(RECOVERABLE_BIT);
}

bool PagingAttributes::testBit(uint32_t bit) const { return bit < 32 && ((word_ >> bit) & 1u) != 0; }

void PagingAttributes::assignBit(bool value, uint32_t bit) {
    if (bit >= 32) return;
    const uint32_t mask = 1u << bit;
    if (value)
        word_ |= mask;
    else
        word_ &= ~mask;
}
