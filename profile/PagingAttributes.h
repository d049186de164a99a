#ifndef PROFILE_PAGINGATTRIBUTES_H
#define PROFILE_PAGINGATTRIBUTES_H

#include <cstdint>

// The two flags that travel with every paged or journaled message and are
// stored as one 32-bit word in each block footer: bit 31 in use, bit 30
// recoverable. Bits 0 to 29 carry no value: written as 0 by this system and
// carried unchanged through decode and encode.
class PagingAttributes {
public:
    // Both flags clear, word 0.
    PagingAttributes() = default;
    // In use, with the given recoverable flag; word 0.
    explicit PagingAttributes(bool recoverable) : recoverable_(recoverable), inUse_(true) {}
    PagingAttributes(const PagingAttributes&) = default;
    PagingAttributes& operator=(const PagingAttributes&) = default;
    virtual ~PagingAttributes() = default;

    void setFlag(bool inUse) { inUse_ = inUse; }
    bool getFlag() const { return inUse_; }
    void setRecoverableFlag(bool recoverable) { recoverable_ = recoverable; }
    bool getRecoverableFlag() const { return recoverable_; }

    // Packs the flags into the stored word and returns it.
    uint32_t encode();
    // Stores the word and takes both flags from it.
    void decode(uint32_t word);

    bool testBit(uint32_t bit) const;
    // Makes one bit of the stored word equal the value; other bits stay.
    void assignBit(bool value, uint32_t bit);

private:
    bool recoverable_ = false;
    bool inUse_ = false;
    uint32_t word_ = 0;
};

#endif
