#ifndef INTERFACES_SICDRABLE_H
#define INTERFACES_SICDRABLE_H

#include "interfaces/instance/SiCdrHeader.h"
#include "common/memory/RecyclingAllocator.h"

#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class IVorErrorInfo;

namespace si {

// Reads the fields of one body, little-endian, in order. A field the body
// holds no octets for keeps its value, and so does every field after it
// (read answers false). A string or octet-sequence count that claims more
// octets than are left makes the body malformed; a buffer that cannot be
// had makes it short of memory. Either stops the reading.
class BodyReader {
public:
    explicit BodyReader(ACE_InputCDR& in) : in_(in) {}

    bool readULong(uint32_t& value);
    bool readLong(int32_t& value);
    bool readUShort(uint16_t& value);
    bool readBoolean(bool& value);
    bool readText(std::string& value);
    // A new block of exactly the count's octets; the count 0 leaves block null.
    bool readOctets(ACE_Message_Block*& block);
    // The error part of an answer (the code and, when it is not 0, the
    // record's fields); a new VorErrorInfo, or null for the code 0.
    bool readError(IVorErrorInfo*& error);

    bool malformed() const { return malformed_; }
    bool outOfMemory() const { return outOfMemory_; }

private:
    bool usable() const { return !ended_ && !malformed_ && !outOfMemory_; }
    bool ended();
    bool hasCount();

    ACE_InputCDR& in_;
    bool ended_ = false;
    bool malformed_ = false;
    bool outOfMemory_ = false;
};

// Body writing helpers shared by the message classes.
void writeText(ACE_OutputCDR& out, const std::string& text);
// The chain's total length, then every block's octets; none is the count 0.
void writeOctets(ACE_OutputCDR& out, const ACE_Message_Block* block);
// The error code (0 for none) and, for a record, its fields.
void writeError(ACE_OutputCDR& out, const IVorErrorInfo* error);

// The base of every instance-protocol message. It keeps the chain of its
// last marshal (header block first, then the body) and releases it when it
// ends. A message object is used by one thread at a time. One made on the
// heap (a received request) is often freed on another thread than the one
// that made it, so its memory is recycled.
class ICdrAble : public RecycledMemory {
public:
    ICdrAble() = default;
    ICdrAble(const ICdrAble&) = delete;
    ICdrAble& operator=(const ICdrAble&) = delete;
    virtual ~ICdrAble();

    // Encodes the body into a fresh little-endian stream (alignment from the
    // body's first octet, padding zero), then attaches the header, whose
    // length it sets. Returns the whole message's chain, still this
    // object's (a sender that keeps it takes a duplicate), or null.
    virtual ACE_Message_Block* marshal(CdrHeader& header);
    // Decodes a body (the header not included) into this object. False when
    // a buffer cannot be had or when a count claims more octets than the
    // body has left; fields beyond the body's end keep their values.
    virtual bool unmarshal(const char* octets, size_t length);
    // A debug text of the message's fields; empty unless a message says more.
    virtual std::string toString() const { return std::string(); }

    // Sets the header's length to the body's, writes the header into a
    // stream of its own and chains the body's blocks behind it.
    bool attachHeader(ACE_OutputCDR& body, CdrHeader& header);

protected:
    virtual void writeBody(ACE_OutputCDR& out) const = 0;
    virtual void readBody(BodyReader& in) = 0;

private:
    ACE_Message_Block* chain_ = nullptr;
};

// Holds a message block that a message either borrows (the builder keeps
// owning it) or owns (unmarshal made it); take hands an owned one over.
class BlockField {
public:
    BlockField() = default;
    BlockField(const BlockField&) = delete;
    BlockField& operator=(const BlockField&) = delete;
    ~BlockField() { clear(); }

    void borrow(ACE_Message_Block* block) {
        clear();
        block_ = block;
    }
    void own(ACE_Message_Block* block) {
        clear();
        block_ = block;
        owned_ = true;
    }
    ACE_Message_Block* get() const { return block_; }
    // The block with its reference for the caller: an owned block is handed
    // over, a borrowed one duplicated.
    ACE_Message_Block* take();
    // Reads a counted block (count 0: none) and owns what it made.
    void read(BodyReader& in);

private:
    void clear();

    ACE_Message_Block* block_ = nullptr;
    bool owned_ = false;
};

// The body's tail that Invoke, its response and UpdateSession share: the
// session id, a number of the session's (a task id, an update's sequence
// number) and a counted block.
struct SessionBlockFields {
    uint32_t sessionId = 0;
    uint32_t number = 0;
    BlockField block;

    void write(ACE_OutputCDR& out) const;
    void read(BodyReader& in);
};

}  // namespace si

#endif
