#ifndef INTERFACES_SIBODYWRITER_H
#define INTERFACES_SIBODYWRITER_H

#include "interfaces/instance/SiCdrHeader.h"

#include <ace/Message_Block.h>
#include <ace/SString.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace si {

// Writes one message: the header, then the body's fields in order,
// little-endian, each number at its natural boundary counted from the
// body's first octet, padding zero. The header and the fields go into a
// buffer of the writer's own (on the stack for all but long texts); an
// octet field's blocks are referenced where they are, not copied, so they
// must stay until the message is sent or made into a chain. One writer
// writes one message; it is used by one thread.
class BodyWriter {
public:
    BodyWriter() : used_(CdrHeader::size()) {}
    BodyWriter(const BodyWriter&) = delete;
    BodyWriter& operator=(const BodyWriter&) = delete;

    // The numbers are written inline: a body is mostly numbers.
    void writeULong(uint32_t value) {
        if (char* at = place(4, 4)) {
            at[0] = static_cast<char>(value);
            at[1] = static_cast<char>(value >> 8);
            at[2] = static_cast<char>(value >> 16);
            at[3] = static_cast<char>(value >> 24);
        }
    }
    void writeLong(int32_t value) { writeULong(static_cast<uint32_t>(value)); }
    void writeUShort(uint16_t value) {
        if (char* at = place(2, 2)) {
            at[0] = static_cast<char>(value);
            at[1] = static_cast<char>(value >> 8);
        }
    }
    void writeBoolean(bool value) {
        if (char* at = place(1, 1)) *at = value ? 1 : 0;
    }
    // A counted text: the count of its characters and its zero, the
    // characters, the zero (the empty text is the count 1 and the zero).
    void writeText(const char* characters, size_t length);
    void writeText(const char* text) { writeText(text, std::strlen(text)); }
    void writeText(const std::string& text) { writeText(text.c_str(), text.size()); }
    void writeText(const ACE_CString& text) { writeText(text.c_str(), text.length()); }
    // The chain's total length, then every block's octets; none is the count 0.
    void writeOctets(const ACE_Message_Block* chain);

    // Puts the header in front, its length set to the body's; the last step.
    void finish(CdrHeader& header);
    // False when a buffer for the fields could not be had.
    bool good() const { return good_; }
    size_t bodyLength() const { return bodyLength_; }

    // Calls visit(octets, length, block) for each piece of the message in
    // order: the writer's own octets with a null block, and each referenced
    // block's with that block. Pieces may be empty.
    template <class Visit>
    void forEachPiece(Visit visit) const;

    // A chain of its own with the message's octets, for a holder that keeps
    // them beyond the referenced blocks: copied into one recycled block,
    // except a large block that owns its octets, which the chain shares (as
    // a CDR stream chains it). Null when memory ran out.
    ACE_Message_Block* chain() const;

private:
    // Room for n more own octets, the buffer grown when it has too
    // little; false (and not good) when there is none.
    bool reserve(size_t n) { return (good_ && capacity_ - used_ >= n) || grow(n); }
    bool grow(size_t n);
    // Zero padding up to the boundary (a power of two), then room for
    // `size` octets: where they go, or null.
    char* place(size_t alignment, size_t size) {
        const size_t padding = (alignment - (bodyLength_ & (alignment - 1))) & (alignment - 1);
        if (!reserve(padding + size)) return nullptr;
        char* at = buffer_ + used_;
        for (size_t i = 0; i < padding; ++i) *at++ = 0;
        used_ += padding + size;
        bodyLength_ += padding + size;
        return at;
    }

    static constexpr size_t LOCAL_SIZE = 512;
    // At most this many octet fields are referenced; further ones are copied.
    static constexpr int MAX_REFERENCES = 4;

    struct Reference {
        size_t ownEnd;  // the own octets before it end here
        const ACE_Message_Block* chain;
    };

    char local_[LOCAL_SIZE];
    std::unique_ptr<char[]> grown_;
    char* buffer_ = local_;
    size_t capacity_ = LOCAL_SIZE;
    size_t used_;
    size_t bodyLength_ = 0;
    Reference references_[MAX_REFERENCES];
    int referenceCount_ = 0;
    bool good_ = true;
};

template <class Visit>
void BodyWriter::forEachPiece(Visit visit) const {
    size_t start = 0;
    for (int i = 0; i < referenceCount_; ++i) {
        visit(buffer_ + start, references_[i].ownEnd - start, static_cast<const ACE_Message_Block*>(nullptr));
        for (const ACE_Message_Block* block = references_[i].chain; block; block = block->cont())
            visit(static_cast<const char*>(block->rd_ptr()), block->length(), block);
        start = references_[i].ownEnd;
    }
    visit(buffer_ + start, used_ - start, static_cast<const ACE_Message_Block*>(nullptr));
}

}  // namespace si

#endif
