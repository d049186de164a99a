/*
 * Frames outgoing messages and reads incoming ones in two steps, header then body. When reading,
 * the caller fills writePosition() and reports the bytes to onData(), which answers with the
 * number to read next; takeMessage() hands over the body and prepares for the next header.
 * message_ holds the block of the current step, and awaitingBody_ tells which step that is.
 */
#include "Protocol.h"

#include "MessagingErrors.h"
#include "MessagingLimits.h"
#include "TextUtil.h"

#include <ace/ACE.h>
#include <ace/CDR_Stream.h>
#include <ace/Message_Block.h>

#include <cerrno>
#include <limits>
#include <new>

namespace tranzo {

namespace {

// Room for the 16 header bytes and some to spare.
const size_t READER_BLOCK_SIZE = 24;

const log4cxx::LoggerPtr& protocolLogger() {
    static const log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("tranzo.Protocol");
    return logger;
}

// A block of at least size bytes whose positions start on an 8-byte
// boundary, so that CDR reads of it align as on the sender's side.
ACE_Message_Block* alignedBlock(size_t size) {
    // The extra bytes leave room for mb_align() to move the start forward without cutting into the
    // requested size.
    ACE_Message_Block* block = new (std::nothrow) ACE_Message_Block(size + ACE_CDR::MAX_ALIGNMENT);
    if (block == nullptr || block->base() == nullptr) {
        if (block) block->release();
        errno = ENOMEM;
        return nullptr;
    }
    ACE_CDR::mb_align(block);
    return block;
}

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

Protocol::Protocol() : message_(nullptr) { startReading(); }

// On failure message_ stays null and errno tells why.
Protocol::Protocol(const char* typeName, const ACE_Message_Block* body)
    : message_(nullptr), version_(0), bodyLength_(0), typeHash_(tranzo::typeHash(typeName)), awaitingBody_(false) {
    const size_t length = body ? body->total_length() : 0;
    // A longer body cannot be announced in the 32-bit length field.
    if (length > std::numeric_limits<uint32_t>::max()) {
        errno = EINVAL;
        return;
    }
    bodyLength_ = static_cast<uint32_t>(length);

    ACE_OutputCDR header(READER_BLOCK_SIZE);
    // The first byte of this word tells the reader the sender's byte order: a little-endian
    // machine stores 1 there, a big-endian one 0.
    header.write_long(1);
    header.write_ulong(version_);
    header.write_ulong(bodyLength_);
    header.write_ulong(typeHash_);
    if (!header.good_bit()) {
        errno = ENOMEM;
        return;
    }
    // The stream releases its own reference when it goes out of scope, so the header must be
    // duplicated to survive.
    ACE_Message_Block* framed = header.begin()->duplicate();
    if (framed == nullptr) {
        errno = ENOMEM;
        return;
    }
    if (body) {
        // Shares the body's data by reference count and copies no bytes.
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
}

Protocol::~Protocol() { drop(); }

char* Protocol::writePosition() const { return message_ ? message_->wr_ptr() : nullptr; }

// Each step must arrive in one report of exactly the expected size; anything else restarts at the
// header. The result 0 means either that the body is complete or that reading failed.
uint32_t Protocol::onData(uint32_t count) {
    if (message_ == nullptr) return 0;
    if (count > message_->space()) {
        reset();
        return 0;
    }
    message_->wr_ptr(count);
    const uint32_t expected = awaitingBody_ ? bodyLength_ : HEADER_SIZE;
    if (count != expected) {
        reset();
        return 0;
    }
    return awaitingBody_ ? 0 : readHeader();
}

uint32_t Protocol::readHeader() {
    ACE_InputCDR in(message_);
    ACE_CDR::Boolean littleEndian = false;
    // Takes one byte; the next read then aligns to 4 and skips the other three bytes of that word.
    in.read_boolean(littleEndian);
    in.reset_byte_order(littleEndian ? ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN : ACE_CDR::BYTE_ORDER_BIG_ENDIAN);
    ACE_CDR::ULong version = 0, bodyLength = 0, hash = 0;
    in.read_ulong(version);
    in.read_ulong(bodyLength);
    in.read_ulong(hash);
    // The header block goes before the checks, so after a refusal message_ is null and
    // writePosition() returns null.
    drop();
    version_ = version;
    bodyLength_ = bodyLength;

    // Refused before anything is allocated: the length comes from the peer.
    if (bodyLength_ == 0) {
        TRANZO_REPORT(protocolLogger(), log4cxx::Level::getError(), TRANZO_PROTOCOL_SIZE);
        return 0;
    }
    if (bodyLength_ > maxFrameBodyLength()) {
        ACE_CString detail("body length ");
        detail += toString(bodyLength_);
        detail += " above the maximum ";
        detail += toString(maxFrameBodyLength());
        TRANZO_REPORT(protocolLogger(), log4cxx::Level::getError(), TRANZO_PROTOCOL_SIZE, {}, detail);
        return 0;
    }
    if (version_ != 0) {
        TRANZO_REPORT(protocolLogger(), log4cxx::Level::getError(), TRANZO_PROTOCOL_VERSION);
        return 0;
    }
    message_ = alignedBlock(bodyLength_);
    if (message_ == nullptr) return 0;
    typeHash_ = hash;
    awaitingBody_ = true;
    return bodyLength_;
}

// The caller now owns the block and must release it.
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
    awaitingBody_ = false;
    // May leave message_ null when memory runs out; onData() then returns 0.
    message_ = alignedBlock(READER_BLOCK_SIZE);
}

void Protocol::drop() {
    if (message_) message_->release();
    message_ = nullptr;
}

}  // namespace tranzo
