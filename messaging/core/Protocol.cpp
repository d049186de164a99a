#include "messaging/core/Protocol.h"

#include "common/memory/CombinedDataBlock.h"
#include "messaging/core/MessagingErrors.h"
#include "messaging/core/MessagingLimits.h"
#include "base/TextUtil.h"
#include "base/VorLogger.h"

#include <ace/ACE.h>
#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace tranzo {

namespace {

VOR_LOGGER_REF(protocolLogger, "tranzo.Protocol")

// A block of at least size bytes whose positions start on an 8-byte
// boundary, so that CDR reads of it align as on the sender's side. A
// frame's body comes and goes once per message: its blocks are recycled.
ACE_Message_Block* alignedBlock(size_t size) {
    ACE_Message_Block* block = newCombinedMessageBlock(size + ACE_CDR::MAX_ALIGNMENT);
    if (block == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    ACE_CDR::mb_align(block);
    return block;
}

// The largest body whose data block a reader keeps for the next: a
// recycled size, so an idle connection holds little.
const size_t KEPT_BODY_LIMIT = 16 * 1024 - 256;

}  // namespace

uint32_t typeHash(const char* typeName) {
    if (typeName == nullptr) return 0;
    // ACE computes in an unsigned long. Its low 32 bits equal the 32-bit
    // computation on every width: the steps only carry bits upwards, and the
    // fold reads bits 28 to 31 alone.
    return static_cast<uint32_t>(ACE::hash_pjw(typeName));
}

const char* handshakeType() { return "$$__PROTOCOL_HANDSHAKE__$$"; }

ACE_CString handshakeName(const ACE_Message_Block* body) {
    ACE_CString name;
    for (const ACE_Message_Block* block = body; block; block = block->cont())
        name += ACE_CString(block->rd_ptr(), block->length());
    return name;
}

void Protocol::writeHeader(char* header, uint32_t typeHash, uint32_t bodyLength) {
    // The integer 1 first: its first byte tells the reader this host's byte order.
    const uint32_t fields[4] = {1, 0, bodyLength, typeHash};
    std::memcpy(header, fields, HEADER_SIZE);
}

Protocol::Protocol() : message_(nullptr), bodyLimit_(0), pieceLength_(0) { startReading(); }

Protocol::Protocol(const char* typeName, const ACE_Message_Block* body)
    : message_(nullptr),
      version_(0),
      bodyLength_(0),
      typeHash_(tranzo::typeHash(typeName)),
      bodyLimit_(0),
      pieceLength_(0),
      awaitingBody_(false),
      refused_(true) {
    const size_t length = body ? body->total_length() : 0;
    // A longer body cannot be announced in the 32-bit length field.
    if (length > std::numeric_limits<uint32_t>::max()) {
        errno = EINVAL;
        return;
    }
    bodyLength_ = static_cast<uint32_t>(length);

    ACE_Message_Block* framed = new (std::nothrow) ACE_Message_Block(HEADER_SIZE);
    if (framed == nullptr || framed->base() == nullptr) {
        if (framed) framed->release();
        errno = ENOMEM;
        return;
    }
    writeHeader(framed->wr_ptr(), typeHash_, bodyLength_);
    framed->wr_ptr(HEADER_SIZE);
    if (body) {
        ACE_Message_Block* shared = body->duplicate();
        if (shared == nullptr) {
            framed->release();
            errno = ENOMEM;
            return;
        }
        ACE_Message_Block* last = framed;
        while (last->cont()) last = last->cont();
        last->cont(shared);
    }
    message_ = framed;
    refused_ = false;
}

Protocol::~Protocol() {
    drop();
    if (lastBody_) lastBody_->release();
}

char* Protocol::writePosition() {
    if (refused_) return nullptr;
    return awaitingBody_ ? message_->wr_ptr() : header_;
}

uint32_t Protocol::onData(uint32_t count) {
    if (refused_) return 0;
    if (!awaitingBody_) {
        if (count != HEADER_SIZE) {
            reset();
            return 0;
        }
        return readHeader();
    }
    if (count != pieceLength_ || count > message_->space()) {
        reset();
        return 0;
    }
    message_->wr_ptr(count);
    if (message_->length() == bodyLength_) return 0;
    return nextBodyPiece();
}

// Makes room for the next piece of the body (the block doubles, up to the
// announced length) and returns its size; 0 with no block when memory ran out.
uint32_t Protocol::nextBodyPiece() {
    const size_t received = message_->length();
    const size_t left = bodyLength_ - received;
    if (message_->space() == 0) {
        const size_t capacity = std::min<size_t>(bodyLength_, std::max<size_t>(2 * received, BODY_CHUNK));
        ACE_Message_Block* larger = alignedBlock(capacity);
        if (larger == nullptr) {
            drop();
            refused_ = true;
            return 0;
        }
        std::memcpy(larger->wr_ptr(), message_->rd_ptr(), received);
        larger->wr_ptr(received);
        message_->release();
        message_ = larger;
    }
    pieceLength_ = static_cast<uint32_t>(std::min<size_t>({left, message_->space(), BODY_CHUNK}));
    return pieceLength_;
}

namespace {

// A 32-bit field of the header in the sender's byte order.
uint32_t headerField(const char* bytes, bool littleEndian) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
    return littleEndian ? uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24
                        : uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24;
}

}  // namespace

uint32_t Protocol::readHeader() {
    const bool littleEndian = header_[0] != 0;
    version_ = headerField(header_ + 4, littleEndian);
    bodyLength_ = headerField(header_ + 8, littleEndian);
    const uint32_t hash = headerField(header_ + 12, littleEndian);

    // Refused before anything is allocated: the length comes from the peer.
    refused_ = true;
    if (bodyLength_ == 0) {
        TRANZO_REPORT(protocolLogger(), log4cxx::Level::getError(), TRANZO_PROTOCOL_SIZE);
        return 0;
    }
    const uint32_t limit = bodyLimit_ != 0 ? std::min(bodyLimit_, maxFrameBodyLength()) : maxFrameBodyLength();
    if (bodyLength_ > limit) {
        ACE_CString detail("body length ");
        detail += toString(bodyLength_);
        detail += " above the maximum ";
        detail += toString(limit);
        TRANZO_REPORT(protocolLogger(), log4cxx::Level::getError(), TRANZO_PROTOCOL_SIZE, {}, detail);
        return 0;
    }
    if (version_ != 0) {
        TRANZO_REPORT(protocolLogger(), log4cxx::Level::getError(), TRANZO_PROTOCOL_VERSION);
        return 0;
    }
    message_ = firstBodyBlock(std::min(bodyLength_, BODY_CHUNK));
    if (message_ == nullptr) return 0;
    refused_ = false;
    typeHash_ = hash;
    awaitingBody_ = true;
    return nextBodyPiece();
}

ACE_Message_Block* Protocol::firstBodyBlock(size_t size) {
    const size_t capacity = size + ACE_CDR::MAX_ALIGNMENT;
    // Its count is taken under the shared lock for block counts: a count of
    // 1 is this reader's own reference alone, and nobody else can take one.
    if (lastBody_ && (lastBody_->size() < capacity || lastBody_->reference_count() != 1)) {
        lastBody_->release();
        lastBody_ = nullptr;
    }
    ACE_Message_Block* block =
        lastBody_ ? newSharingMessageBlock(lastBody_, lastBody_->base(), 0) : alignedBlock(size);
    if (block == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    if (lastBody_) {
        ACE_CDR::mb_align(block);
    } else if (capacity <= KEPT_BODY_LIMIT) {
        lastBody_ = block->data_block()->duplicate();
    }
    return block;
}

ACE_Message_Block* Protocol::takeMessage() {
    ACE_Message_Block* message = message_;
    message_ = nullptr;
    startReading();
    return message;
}

void Protocol::reset() {
    drop();
    startReading();
}

void Protocol::startReading() {
    version_ = 0;
    bodyLength_ = 0;
    typeHash_ = 0;
    pieceLength_ = 0;
    awaitingBody_ = false;
    refused_ = false;
}

void Protocol::drop() {
    if (message_) message_->release();
    message_ = nullptr;
}

}  // namespace tranzo
