#ifndef INTERFACES_MARSHALCALL_H
#define INTERFACES_MARSHALCALL_H

#include "messaging/calls/Call.h"

#include <ace/CDR_Stream.h>

#include <optional>

namespace corvCDRMarshal {

// Base of every generated call class. A call body is one byte-order octet
// (1: little-endian) and then the arguments in CDR, each aligned to its own
// size counted from the first byte of the body.
class MarshalCall : public tranzo::Call {
public:
    // name: the method's name literal (kept, not copied).
    explicit MarshalCall(const char* name) : tranzo::Call(name, StaticName()) {}
    ~MarshalCall() override;

    // Writes the flag of a little-endian body (the octet 1).
    static void writeHeader(ACE_OutputCDR& out);
    // Reads the flag and switches the stream to the sender's byte order (0:
    // big-endian, anything else little-endian). False when it is missing.
    static bool readHeader(ACE_InputCDR& in);
    // Makes output a new little-endian CDR 1.2 output stream with a first
    // buffer of about sizeHint bytes (0: the stream's default) that shares
    // one allocation with its data block and lives as long as this call (or
    // a sender's reference on it). The bytes the stream skips for alignment
    // are zeros, so no leftover memory reaches a peer: the first buffer is
    // zero-filled unless gapFree tells that every writer pads with zeros
    // itself (padWithZeros, WireValues.h); grown buffers always are. False (errno
    // ENOMEM, output empty) when memory ran out.
    // The first buffer keeps room in front of the body for the frame's header,
    // which the channel writes there when the call is sent.
    bool openOutput(std::optional<ACE_OutputCDR>& output, size_t sizeHint, bool gapFree);
    // Empties an output that openOutput made, to be written again from its start.
    void restartOutput(ACE_OutputCDR& output);

private:
    void startAfterHeaderRoom(ACE_OutputCDR& output);

    ACE_Data_Block* firstBlock_ = nullptr;  // one reference, for the stream's first buffer
};


}  // namespace corvCDRMarshal

#endif
