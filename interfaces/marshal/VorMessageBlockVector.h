#ifndef INTERFACES_VORMESSAGEBLOCKVECTOR_H
#define INTERFACES_VORMESSAGEBLOCKVECTOR_H

#include "interfaces/marshal/WireRecords.h"

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include <vector>

// An ordered list of data blocks carried by value in a call (application
// profile documents). The holder releases every block when it is destroyed,
// so it is moved, never copied.
class VorMessageBlockVector : public std::vector<ACE_Message_Block*> {
public:
    VorMessageBlockVector() = default;
    VorMessageBlockVector(VorMessageBlockVector&&) = default;
    VorMessageBlockVector& operator=(VorMessageBlockVector&& other);
    VorMessageBlockVector(const VorMessageBlockVector&) = delete;
    VorMessageBlockVector& operator=(const VorMessageBlockVector&) = delete;
    ~VorMessageBlockVector();

    // Releases every block and empties the list.
    void releaseAll();
};

// The count (ulong), then each block as its length and bytes (a null entry
// as an empty block); false at the first failed write.
bool operator<<(ACE_OutputCDR& out, const VorMessageBlockVector& blocks);
// Appends each block read to the list (a block of length 0 arrives as a new
// empty block). A block that cannot be read is released; the blocks read
// before it stay in the list. True when everything was read.
bool operator>>(ACE_InputCDR& in, VorMessageBlockVector& blocks);

template <>
struct corvCDRMarshal::WireValue<VorMessageBlockVector> {
    static bool write(ACE_OutputCDR& out, const VorMessageBlockVector& blocks) { return out << blocks; }
    static bool read(ACE_InputCDR& in, VorMessageBlockVector& blocks) { return in >> blocks; }
};

#endif
