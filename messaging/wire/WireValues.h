#ifndef MESSAGING_WIREVALUES_H
#define MESSAGING_WIREVALUES_H

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>
#include <ace/SString.h>

#include <cstdint>

// CDR forms of the plain values the remote interfaces carry. Writers return
// the stream's good bit. Readers return true when they succeeded; readers
// that create an object hand it to the caller, and on failure leave null
// (errno ENOMEM when memory ran out). Every length read is checked against
// the bytes left in the stream before anything is allocated for it.

// Texts held by value are written in ACE's CDR string form (CdrWrites.h) and
// read with vor::readText (CdrInput.h): ACE's own string reader trusts the
// peer's terminating zero.

// Writes zero octets up to the stream's next multiple of alignment (at most
// ACE_CDR::MAX_ALIGNMENT), so that the aligned write that follows skips no
// byte: a stream whose writers all pad so needs no zero-filled buffer. The
// bytes on the wire are the same. False when the stream failed.
bool padWithZeros(ACE_OutputCDR& out, size_t alignment);

// A text, padded first (the length's alignment).
bool writeText(ACE_OutputCDR& out, const ACE_CString& text);
// A null pointer is written as the empty text; padded like writeText.
bool writeOptionalText(ACE_OutputCDR& out, const ACE_CString* text);
// Creates the text when the destination is null; a created text that cannot
// be read is deleted again and the destination set to null.
bool readOptionalText(ACE_InputCDR& in, ACE_CString*& text);

// A data block: ulong N, the total length of the block and its continuations,
// then their N bytes in order, padded first (the length's alignment). Fails
// for a chain longer than a ulong can say.
bool operator<<(ACE_OutputCDR& out, const ACE_Message_Block& block);
// Reads into a new message block of recycled memory, which release() gives
// back; N = 0 gives an empty block, not null. From a stream over a combined
// data block (a received body) the block is a part of that data block,
// which it keeps: the octets are not copied.
bool operator>>(ACE_InputCDR& in, ACE_Message_Block*& block);
// Reads into a new message block whose reference count may be taken on
// several threads: recycled memory, or for a large block a SyncVorMessageBlock
// from the private allocator; N = 0 gives an empty block, not null. Logs its
// failures (a short read; a block that could not be allocated) and never throws.
bool readSyncBlock(ACE_InputCDR& in, ACE_Message_Block*& block);

// An unsigned 32-bit number held by pointer; the pointer must not be null.
bool operator<<(ACE_OutputCDR& out, const uint32_t* number);
// A new number holding the value read.
bool operator>>(ACE_InputCDR& in, uint32_t*& number);

// Decimal text of an unsigned number.
ACE_CString sizeToText(unsigned long value);

#endif
