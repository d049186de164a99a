#ifndef INTERFACES_SICDRABLE_H
#define INTERFACES_SICDRABLE_H

#include "interfaces/instance/SiBodyReader.h"
#include "interfaces/instance/SiBodyWriter.h"
#include "interfaces/instance/SiCdrHeader.h"
#include "common/memory/RecyclingAllocator.h"

#include <ace/Message_Block.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class IVorErrorInfo;

namespace si {

// The error code (0 for none) and, for a record, its fields.
void writeError(BodyWriter& out, const IVorErrorInfo* error);

// The base of every instance-protocol message. It keeps the chain of its
// last marshal and releases it when it ends. A message object is used by one thread at a time. One made on the
// heap (a received request) is often freed on another thread than the one
// that made it, so its memory is recycled.
class ICdrAble : public RecycledMemory {
public:
    ICdrAble() = default;
    ICdrAble(const ICdrAble&) = delete;
    ICdrAble& operator=(const ICdrAble&) = delete;
    virtual ~ICdrAble();

    // Writes the message into `out`: the body's fields, then the header in
    // front, whose length it sets. The blocks of octet fields are
    // referenced, not copied: the message's builder keeps them until `out`
    // is sent. False when a buffer could not be had.
    bool encode(CdrHeader& header, BodyWriter& out) const;
    // The same octets as a chain of the message's own, still this object's
    // (a sender that keeps it takes a duplicate), or null.
    virtual ACE_Message_Block* marshal(CdrHeader& header);
    // Decodes a body (the header not included) into this object. False when
    // a buffer cannot be had or when a count claims more octets than the
    // body has left; fields beyond the body's end keep their values.
    virtual bool unmarshal(const char* octets, size_t length);
    // The same for a received body block whose references any thread may
    // count: octet fields share its octets instead of copying them.
    bool unmarshal(const ACE_Message_Block& body);
    // The same for body octets that lie in `shared`, such a block.
    bool unmarshal(const char* octets, size_t length, ACE_Data_Block* shared);
    // A debug text of the message's fields; empty unless a message says more.
    virtual std::string toString() const { return std::string(); }

protected:
    virtual void writeBody(BodyWriter& out) const = 0;
    virtual void readBody(BodyReader& in) = 0;

private:
    // Reads the body through the reader: true unless it was malformed or a
    // buffer could not be had.
    bool decoded(BodyReader& reader);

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
    void clear() {
        if (owned_ && block_) block_->release();
        block_ = nullptr;
        owned_ = false;
    }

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

    void write(BodyWriter& out) const;
    void read(BodyReader& in);
};

}  // namespace si

#endif
