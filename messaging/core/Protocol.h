#ifndef MESSAGING_PROTOCOL_H
#define MESSAGING_PROTOCOL_H

#include <ace/SString.h>

#include <cstdint>

class ACE_Data_Block;
class ACE_Message_Block;

// The message frame: a 16-byte header of four 32-bit fields in the sender's
// byte order (the integer 1, whose first byte tells the order: 0 big-endian,
// anything else little-endian; version 0; body length, never 0; the type
// hash), then exactly body-length bytes. The type name itself never travels.
namespace tranzo {

// ACE's hash_pjw of the name, kept as 32 bits: it is part of the wire format.
uint32_t typeHash(const char* typeName);

// "$$__PROTOCOL_HANDSHAKE__$$": the type of the name handshake.
const char* handshakeType();

// The sender's name carried by a handshake body (its bytes, no terminator).
ACE_CString handshakeName(const ACE_Message_Block* body);

// Frames one message (sending constructor) or reads frame after frame
// (receiving constructor). A reader alternates between waiting for a header
// (a 16-byte read) and waiting for a body, read in pieces of at most
// BODY_CHUNK bytes: the caller reads into writePosition() the number of
// bytes that onData asked for last (16 at first) and hands the count to
// onData. The body's block grows with the bytes that arrived (at most about
// twice them), never up front from the length a peer announced.
// Used by one thread at a time.
class Protocol {
public:
    static const uint32_t HEADER_SIZE = 16;
    static constexpr uint32_t BODY_CHUNK = 1024 * 1024;

    // Writes the HEADER_SIZE bytes of the header of a body of that length
    // under that type hash, in this host's byte order.
    static void writeHeader(char* header, uint32_t typeHash, uint32_t bodyLength);

    // A reader waiting for a header.
    Protocol();
    // The frame of a message: a new header block followed by a new reference
    // to the body chain (not copied; the caller keeps its own reference).
    // No message when memory runs out or the body exceeds 32 bits of length.
    Protocol(const char* typeName, const ACE_Message_Block* body);
    virtual ~Protocol();
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    // The driver filled count bytes at writePosition(). Returns the length of
    // the body to read next (a header announced it), or 0: either a frame is
    // complete (valid(), typeHash() and takeMessage() give it) or the header
    // was refused and logged (no block: the stream cannot be resynchronised).
    // A header is refused for a body length of 0 or above the body limit,
    // or a version other than 0, before any body memory is allocated.
    uint32_t onData(uint32_t count);
    // The largest body the next header may announce; 0 (the default) means
    // maxFrameBodyLength(), read when the header arrives.
    void limitBody(uint32_t bytes) { bodyLimit_ = bytes; }

    bool valid() const { return !refused_; }
    // Where the next read goes (the reader's own header buffer, then the
    // body's block); null once a header was refused.
    char* writePosition();
    uint32_t headerSize() const { return HEADER_SIZE; }
    uint32_t typeHash() const { return typeHash_; }
    // The framed message (sender) or the body just read (reader); the
    // protocol becomes a fresh reader. Null when there is none.
    ACE_Message_Block* takeMessage();
    // Drops the current block and becomes a fresh reader.
    void reset();

private:
    uint32_t readHeader();
    uint32_t nextBodyPiece();
    // The first block of a body of that size: made over the last body's
    // data block again when nothing else holds it and it has room.
    ACE_Message_Block* firstBodyBlock(size_t size);
    void startReading();
    void drop();

    ACE_Message_Block* message_;
    // A reference on the data block of the last small body, kept for the
    // next (reader only). Bodies are nearly always let go of before the
    // next header comes, and taking the block again spares making and
    // freeing one per frame.
    ACE_Data_Block* lastBody_ = nullptr;
    uint32_t version_;
    uint32_t bodyLength_;
    uint32_t typeHash_;
    uint32_t bodyLimit_;
    // The size of the body piece asked for last.
    uint32_t pieceLength_;
    bool awaitingBody_;
    // A header was refused (or the frame could not be made): no block.
    bool refused_;
    alignas(8) char header_[HEADER_SIZE];
};

}  // namespace tranzo

#endif
