#include "messaging/core/Channel.h"

#include "messaging/core/DriverResultLog.h"
#include "messaging/driver/DeferredReleases.h"
#include "base/ErrorCodes.h"
#include "messaging/core/IODriver.h"
#include "messaging/core/MessagingErrors.h"
#include "messaging/core/MessagingLimits.h"
#include "common/memory/BlockCountLock.h"
#include "common/logging/LineRate.h"
#include "common/memory/RecyclingPool.h"
#include "base/TextUtil.h"
#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <limits>
#include <new>

namespace tranzo {

namespace {

typedef std::lock_guard<RecursiveFutexMutex> Guard;

VOR_LOGGER_REF(channelLogger, "tranzo.Channel")

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

#define CHANNEL_TRACE(text) VOR_LOG_ALL(channelLogger(), text)

struct Channel::TypeBinding {
    TypeBinding(const char* type, CompletionHandler* h) : typeName(type), handler(h) {}
    ~TypeBinding() {
        if (handler) handler->release();
    }
    ACE_CString typeName;
    CompletionHandler* handler;
};

// A send of a body its caller does not keep: the record, and a reference
// on each data block of the body (the bytes stay valid until send_CB,
// whatever the caller does with its own blocks; no block is copied or
// duplicated).
struct Channel::SendContext final : SendRecord {
    RECYCLED_ALLOCATION(SendContext)

    static const size_t INLINE_BLOCKS = 4;

    SendContext() : SendRecord(false), blockCount(0) {}
    ~SendContext() {
        ACE_Data_Block** blocks = moreBlocks ? moreBlocks.get() : inlineBlocks;
        for (size_t i = 0; i < blockCount; ++i) blocks[i]->release();
    }
    // Takes a reference on every data block of the body: false when memory ran out.
    // The writer's thread releases these references while the caller may be
    // releasing its own, so a block that counts without a lock gets the shared
    // one first. Setting it here is safe: the caller holds its reference and is
    // in this call on its own thread, so nobody else duplicates or releases the
    // block now, and every later release (the caller's, the writer's) locks.
    bool hold(const ACE_Message_Block* body, size_t count) {
        if (count > INLINE_BLOCKS) {
            moreBlocks.reset(new (std::nothrow) ACE_Data_Block*[count]);
            if (!moreBlocks) return false;
        }
        ACE_Data_Block** blocks = moreBlocks ? moreBlocks.get() : inlineBlocks;
        lockBlockCounts(const_cast<ACE_Message_Block*>(body));  // changes only the data blocks
        for (const ACE_Message_Block* block = body; block; block = block->cont())
            blocks[blockCount++] = block->data_block()->duplicate();
        return true;
    }

    size_t blockCount;
    ACE_Data_Block* inlineBlocks[INLINE_BLOCKS];
    std::unique_ptr<ACE_Data_Block*[]> moreBlocks;
};

Channel::Channel(const char* name, IODriver* io)
    : name_(name ? name : ""),
      driverChannel_(nullptr),
      expectedLength_(Protocol::HEADER_SIZE),
      pieceHave_(0),
      inboxStart_(0),
      inboxEnd_(0),
      readIntoInbox_(false),
      readPending_(false),
      io_(io),
      references_(1),
      handshakeDeadlineMs_(0),
      handshakeLimitMs_(0),
      handshakePending_(false) {
    CHANNEL_TRACE("Channel::Channel(this=" << this << ") .");
    handshakeHeader_.resize(Protocol::HEADER_SIZE);
    Protocol::writeHeader(handshakeHeader_.data(), typeHash(handshakeType()), static_cast<uint32_t>(name_.length()));
    handshakeBody_.assign(name_.c_str(), name_.c_str() + name_.length());
}

Channel::~Channel() {
    CHANNEL_TRACE("Channel::~Channel(this=" << this << ") .");
    if (driverChannel_) driverChannel_->destroy();
}

Channel* Channel::reference() {
    CHANNEL_TRACE("Channel::reference(this=" << this << ") .");
    references_.fetch_add(1);
    return this;
}

int Channel::release() {
    CHANNEL_TRACE("Channel::release(this=" << this << ") .");
    int32_t count = references_.load();
    // Falling to 1 closes the channel; the count stays up meanwhile so a
    // read loop ending on another thread cannot delete it under close.
    while (count != 2) {
        if (references_.compare_exchange_weak(count, count - 1)) {
            if (count - 1 < 1) {
                delete this;
                return 0;
            }
            return count - 1;
        }
    }
    close(-1);
    count = references_.fetch_sub(1) - 1;
    if (count < 1) {
        delete this;
        return 0;
    }
    return count;
}

int Channel::destroy() {
    CHANNEL_TRACE("Channel::destroy(this=" << this << ") .");
    close(-1);
    return release();
}

int Channel::close(int32_t code) {
    CHANNEL_TRACE("Channel::close(this=" << this << ", err=" << code << ") .");
    if (code == 0) return 0;
    tranzodrv::Channel* closing;
    {
        Guard receiving(receiveLock_);
        if (driverChannel_ == nullptr) return -1;
        // A pending read still fills the reader's buffer: the read loop's
        // last callback drops the partial frame instead.
        if (!readPending_) reader_.reset();
        Guard sending(sendLock_);
        closing = driverChannel_;
        driverChannel_ = nullptr;
        closeCode_ = code;
    }
    // Destroyed outside the locks: the driver may call send_CB from inside.
    closing->destroy();

    BindingTable removed;
    {
        std::unique_lock<BriefSpinMutex> binding(bindingLock_);
        removed.swap(bindings_);
        // A message being handed on meanwhile is handed before the end is told.
        awaitDispatchOf(binding, nullptr);
    }
    for (auto& entry : removed) entry.second->handler->receive_CB(code, entry.second->typeName.c_str(), nullptr, this);
    return 0;
}

namespace {

size_t blockCount(const ACE_Message_Block* body) {
    size_t blocks = 0;
    for (const ACE_Message_Block* block = body; block; block = block->cont()) ++blocks;
    return blocks;
}

}  // namespace

int Channel::send(const char* typeName, const ACE_Message_Block* body, CompletionHandler* handler, void* act,
                  int32_t timeoutMs) {
    CHANNEL_TRACE("Channel::send(this=" << this << ", type=" << (typeName ? typeName : "") << ") .");
    SendContext* context = new (std::nothrow) SendContext;
    if (context == nullptr || !context->hold(body, blockCount(body))) {
        delete context;
        errno = ENOMEM;
        return -1;
    }
    const int result = sendFrame(typeHash(typeName), body, *context, handler, act, timeoutMs);
    if (result != 0) delete context;
    return result;
}

int Channel::sendKept(const char* typeName, uint32_t typeHash, const ACE_Message_Block* body, SendRecord& record,
                      CompletionHandler* handler, void* act, int32_t timeoutMs) {
    CHANNEL_TRACE("Channel::sendKept(this=" << this << ", type=" << (typeName ? typeName : "") << ") .");
    // A kept body goes with its owner (a call), which may be let go of on
    // the writer's thread while the caller still holds some of its blocks
    // (a data block the call borrowed): they count under the shared lock
    // too, as hold makes them (safe here for the same reason).
    lockBlockCounts(const_cast<ACE_Message_Block*>(body));
    return sendFrame(typeHash, body, record, handler, act, timeoutMs);
}

int Channel::sendFrame(uint32_t typeHash, const ACE_Message_Block* body, SendRecord& record,
                       CompletionHandler* handler, void* act, int32_t timeoutMs) {
    // One walk of the body for its length and its blocks.
    size_t length = 0;
    size_t blocks = 0;
    for (const ACE_Message_Block* block = body; block; block = block->cont()) {
        length += block->length();
        ++blocks;
    }
    // A longer body cannot be announced in the frame's 32-bit length field.
    if (length > std::numeric_limits<uint32_t>::max()) {
        errno = EINVAL;
        return -1;
    }
    // The header goes in front of the body's first byte when the body keeps
    // room for it there, else in the record.
    const bool inBody = record.headerRoom_ && body && static_cast<size_t>(body->rd_ptr() - body->base()) >= Protocol::HEADER_SIZE;
    char* header = inBody ? body->rd_ptr() - Protocol::HEADER_SIZE : record.header_;
    Protocol::writeHeader(header, typeHash, static_cast<uint32_t>(length));

    // The frame's pieces: the header, then each block of the body (the
    // header and the first block as one piece when they touch). The driver
    // copies the lists; the bytes stay where they are until send_CB.
    const size_t INLINE_PIECES = 8;
    const char* inlineBuffers[INLINE_PIECES];
    size_t inlineLengths[INLINE_PIECES];
    std::vector<const char*> moreBuffers;
    std::vector<size_t> moreLengths;
    const size_t pieces = (inBody ? 0 : 1) + blocks;
    const char** buffers = inlineBuffers;
    size_t* lengths = inlineLengths;
    if (pieces > INLINE_PIECES) {
        try {
            moreBuffers.resize(pieces);
            moreLengths.resize(pieces);
        } catch (const std::bad_alloc&) {
            errno = ENOMEM;
            return -1;
        }
        buffers = moreBuffers.data();
        lengths = moreLengths.data();
    }
    buffers[0] = header;
    lengths[0] = Protocol::HEADER_SIZE + (inBody ? body->length() : 0);
    size_t piece = 1;
    for (const ACE_Message_Block* block = inBody ? body->cont() : body; block; block = block->cont(), ++piece) {
        buffers[piece] = block->rd_ptr();
        lengths[piece] = block->length();
    }

    record.handler_ = handler ? handler->reference() : nullptr;
    record.act_ = act;
    reference();
    int32_t result;
    bool closed = false;
    {
        Guard sending(sendLock_);
        closed = driverChannel_ == nullptr && closeCode_ != 0;
        result = driverChannel_ ? driverChannel_->send(static_cast<int32_t>(pieces), buffers, lengths, this,
                                                       timeoutMs, &record)
                                : (closed ? closeCode_ : -9);
    }
    if (result == 0) return 0;
    if (result != -22 && result != -9 && !closed)
        TRANZO_REPORT(channelLogger(), log4cxx::Level::getError(), TRANZO_DRIVER_ERROR,
                      {toString(result), driverText(result)});
    if (record.handler_) record.handler_->release();
    record.handler_ = nullptr;
    release();
    return result;
}

void Channel::send_CB(void* act, int32_t code, tranzodrv::Channel* driverChannel) {
    CHANNEL_TRACE("Channel::send_CB(this=" << this << ", act=" << act << ", err=" << code
                                           << ", tranzodrv::Channel=" << driverChannel << ") .");
    if (act == nullptr) {
        LOG4CXX_DEBUG(channelLogger(), "Channel::send_CB() : internal error - act is NULL.");
        return;
    }
    TRANZO_LOG_DRIVER_RESULT("Channel::send_CB()", code, io_);
    // A kept record goes with its caller's object, which the handler may let
    // go of: nothing of it is read after the handler's send_CB.
    SendRecord* record = static_cast<SendRecord*>(act);
    CompletionHandler* handler = record->handler_;
    const bool kept = record->kept_;
    record->handler_ = nullptr;
    if (handler) handler->send_CB(record->act_, code, this);
    if (!kept) delete static_cast<SendContext*>(record);
    if (handler) DeferredReleases::release(handler);
    DeferredReleases::release(this);
}

int Channel::cancelSend(void* act) {
    CHANNEL_TRACE("Channel::cancelSend(this=" << this << ", act=" << act << ") .");
    Guard sending(sendLock_);
    return driverChannel_ ? driverChannel_->cancelSend(act) : -1;
}

int Channel::receive(const char* typeName, CompletionHandler* handler, int32_t timeoutMs) {
    CHANNEL_TRACE("Channel::receive(this=" << this << ", type=" << (typeName ? typeName : "") << ") .");
    if (handler == nullptr) return -1;
    std::shared_ptr<TypeBinding> binding;
    try {
        binding = std::make_shared<TypeBinding>(typeName ? typeName : "", handler->reference());
    } catch (const std::bad_alloc&) {
        handler->release();
        errno = ENOMEM;
        return -1;
    }
    const uint32_t key = typeHash(typeName);
    std::lock_guard<BriefSpinMutex> guard(bindingLock_);
    try {
        if (!bindings_.emplace(key, binding).second) {
            LOG4CXX_DEBUG(channelLogger(),
                          "Channel::receive(this=" << this << ") - returns TRANZO_BIND_TYPE_DUPLICATED .");
            return -static_cast<int>(vor::messageId(TRANZO_BIND_TYPE_DUPLICATED));
        }
    } catch (const std::bad_alloc&) {
        const int error = ENOMEM;
        TRANZO_REPORT(channelLogger(), log4cxx::Level::getError(), TRANZO_BIND_TYPE_FAIL,
                      {ACE_CString(typeName ? typeName : ""), toString(error)});
        return -error;
    }
    return 0;
}

int Channel::cancelReceive(const char* typeName) {
    CHANNEL_TRACE("Channel::cancelReceive(this=" << this << ", type=" << (typeName ? typeName : "") << ") .");
    std::shared_ptr<TypeBinding> binding;
    {
        std::unique_lock<BriefSpinMutex> guard(bindingLock_);
        auto found = bindings_.find(typeHash(typeName));
        if (found == bindings_.end()) return -1;
        binding = std::move(found->second);
        bindings_.erase(found);
        awaitDispatchOf(guard, binding.get());
    }
    return 0;
}

int32_t Channel::getAddresses(sockaddr_in& local, sockaddr_in& remote) {
    Guard sending(sendLock_);
    return driverChannel_ ? driverChannel_->getAddresses(local, remote) : -9;
}

void Channel::accept_CB(int32_t code, tranzodrv::Channel* driverChannel) {
    CHANNEL_TRACE("Channel::accept_CB(this=" << this << ", err=" << code << ", tranzodrv::Channel=" << driverChannel
                                             << ") .");
    attach("Channel::accept_CB()", code, driverChannel);
}

void Channel::connect_CB(int32_t code, tranzodrv::Channel* driverChannel) {
    CHANNEL_TRACE("Channel::connect_CB(this=" << this << ", err=" << code << ", tranzodrv::Channel=" << driverChannel
                                              << ") .");
    attach("Channel::connect_CB()", code, driverChannel);
}

void Channel::attach(const char* where, int32_t code, tranzodrv::Channel* driverChannel) {
    if (code != 0) {
        TRANZO_LOG_DRIVER_RESULT(where, code, io_);
        close(code);
        return;
    }
    reference();  // the read loop's
    int32_t result;
    {
        Guard receiving(receiveLock_);
        {
            Guard sending(sendLock_);
            driverChannel_ = driverChannel;
        }
        expectedLength_ = Protocol::HEADER_SIZE;
        pieceHave_ = 0;
        inboxStart_ = inboxEnd_ = 0;
        result = startNextRead();
    }
    if (result != 0) {
        close(result);
        endReadLoop();
    }
}

// Under the receive lock: counts the bytes the read brought; false when
// the driver reported more than was asked for.
bool Channel::readArrived(size_t length) {
    if (readIntoInbox_) {
        if (length == 0 || length > INBOX_SIZE - inboxEnd_) return false;
        inboxEnd_ += length;
        return true;
    }
    if (length != expectedLength_ - pieceHave_) return false;
    pieceHave_ = expectedLength_;
    return true;
}

// Under the receive lock: the next whole frame of what was read (1, with
// its type hash and body), 0 when more bytes are needed, -1 when a header
// was refused (the stream cannot be resynchronised).
int Channel::takeFrame(uint32_t& hash, ACE_Message_Block*& body) {
    if (!reader_.valid()) return -1;
    for (;;) {
        if (pieceHave_ != expectedLength_) {
            if (pieceHave_ != 0 || inboxEnd_ - inboxStart_ < expectedLength_) return 0;
            std::memcpy(reader_.writePosition(), inbox_.get() + inboxStart_, expectedLength_);
            inboxStart_ += expectedLength_;
        }
        pieceHave_ = 0;
        // A peer that has not said who it is gets no more than a name's room.
        reader_.limitBody(handshakePending_ ? handshakeFrameLimit() : 0);
        const uint32_t next = reader_.onData(expectedLength_);
        if (next > 0) {
            expectedLength_ = next;
            continue;
        }
        expectedLength_ = Protocol::HEADER_SIZE;
        if (!reader_.valid()) return -1;
        hash = reader_.typeHash();
        body = reader_.takeMessage();
        return body ? 1 : -1;
    }
}

// Under the receive lock, when takeFrame needs more bytes: a read of what
// the connection holds into the inbox, or, for a piece larger than the
// inbox, what the inbox holds of it and an exact read of the rest straight
// into the reader.
int32_t Channel::startNextRead() {
    if (!reader_.valid()) return -ENOMEM;
    if (inboxStart_ == inboxEnd_) inboxStart_ = inboxEnd_ = 0;
    const int32_t timeLimit = readTimeLimit();
    if (expectedLength_ <= INBOX_SIZE) {
        if (!inbox_) {
            inbox_.reset(new (std::nothrow) char[INBOX_SIZE]);
            if (!inbox_) return -ENOMEM;
        }
        if (inboxStart_ > 0) {  // the start of a frame moves to the front
            std::memmove(inbox_.get(), inbox_.get() + inboxStart_, inboxEnd_ - inboxStart_);
            inboxEnd_ -= inboxStart_;
            inboxStart_ = 0;
        }
        readIntoInbox_ = true;
        const int32_t result =
            driverChannel_->receiveAvailable(inbox_.get() + inboxEnd_, INBOX_SIZE - inboxEnd_, this, timeLimit);
        if (result == 0) readPending_ = true;
        return result;
    }
    const size_t have = inboxEnd_ - inboxStart_;
    if (have > 0) {
        std::memcpy(reader_.writePosition(), inbox_.get() + inboxStart_, have);
        inboxStart_ = inboxEnd_ = 0;
    }
    pieceHave_ = static_cast<uint32_t>(have);
    readIntoInbox_ = false;
    const int32_t result =
        driverChannel_->receive(reader_.writePosition() + pieceHave_, expectedLength_ - pieceHave_, this, timeLimit);
    if (result == 0) readPending_ = true;
    return result;
}

void Channel::receive_CB(int32_t code, char* buffer, size_t length, tranzodrv::Channel* driverChannel) {
    CHANNEL_TRACE("Channel::receive_CB(this=" << this << ", err=" << code << ", tranzodrv::Channel=" << driverChannel
                                              << ") .");
    int32_t closeCode = code;
    bool closed = false;
    std::unique_lock<RecursiveFutexMutex> receiving(receiveLock_);
    readPending_ = false;
    if (code == 0 && driverChannel_ != nullptr && driverChannel_ == driverChannel) {
        if (!readArrived(length)) closeCode = -1;
    } else if (code == 0) {
        closed = true;  // closed meanwhile
    }
    if (closeCode != 0) {
        receiving.unlock();
        if (code != 0 && !warnIfHandshakeExpired()) TRANZO_LOG_DRIVER_RESULT("Channel::receive_CB()", code, io_);
        close(closeCode);
        endReadLoop();
        return;
    }
    // Every whole frame in order, each handed on outside the lock, then
    // the next read. The first frame is taken under the taking that counted
    // the read.
    while (!closed) {
        uint32_t hash = 0;
        ACE_Message_Block* body = nullptr;
        int32_t result = 0;
        if (!receiving.owns_lock()) receiving.lock();
        if (driverChannel_ == nullptr) {
            closed = true;
            continue;
        }
        const int taken = takeFrame(hash, body);
        if (taken == 0) {
            result = startNextRead();
            if (result == 0) return;
        } else if (taken < 0) {
            result = -1;
        }
        receiving.unlock();
        if (body) {
            dispatch(hash, body);
            continue;
        }
        close(result);
        break;
    }
    if (receiving.owns_lock()) receiving.unlock();
    endReadLoop();
}

void Channel::dispatch(uint32_t hash, ACE_Message_Block* body) {
    // The handler may unbind itself from inside the call: the binding (its
    // name and its reference on the handler) must outlive the table entry.
    std::shared_ptr<TypeBinding> binding;
    {
        std::lock_guard<BriefSpinMutex> guard(bindingLock_);
        auto found = bindings_.find(hash);
        if (found != bindings_.end()) {
            binding = found->second;
            dispatching_.store(binding.get());
            dispatcher_ = std::this_thread::get_id();
        }
    }
    if (!binding) {
        LOG4CXX_DEBUG(channelLogger(),
                      "Channel::receive_CB() : debug - nobody registered for message with identifier = " << hash);
        body->release();
        return;
    }
    // Handed on without the binding lock: a handler that takes a lock of its
    // own here cannot wait for a thread that holds that lock and binds,
    // unbinds another type or sends on this channel.
    struct Handed {
        Channel& channel;
        ~Handed() { channel.endDispatch(); }
    } handed{*this};
    binding->handler->receive_CB(0, binding->typeName.c_str(), body, this);
}

void Channel::awaitDispatchOf(std::unique_lock<BriefSpinMutex>& binding, const TypeBinding* ending) {
    // Counted before the hand-off is looked at: either the read loop's
    // clearing comes first and is seen here, or the read loop sees the
    // count and takes the lock to wake this thread, which it can only do
    // once this thread waits.
    awaitingDispatch_.fetch_add(1);
    // The read loop's own thread ends a binding from inside its handler.
    dispatchEnded_.wait(binding, [&] {
        const TypeBinding* handing = dispatching_.load();
        return handing == nullptr || (ending != nullptr && handing != ending) ||
               dispatcher_ == std::this_thread::get_id();
    });
    awaitingDispatch_.fetch_sub(1);
}

void Channel::endDispatch() {
    dispatching_.store(nullptr);
    // Nobody waits for almost every message: then the lock is not taken.
    if (awaitingDispatch_.load() == 0) return;
    { std::lock_guard<BriefSpinMutex> guard(bindingLock_); }
    dispatchEnded_.notify_all();
}

// The read loop's last callback: drops a partial frame and its reference.
void Channel::endReadLoop() {
    {
        Guard receiving(receiveLock_);
        if (!readPending_) {
            reader_.reset();
            expectedLength_ = Protocol::HEADER_SIZE;
            pieceHave_ = 0;
            inboxStart_ = inboxEnd_ = 0;
        }
    }
    release();
}

int32_t Channel::sendHandshake(tranzodrv::Channel* driverChannel, tranzodrv::Handler* handler) {
    handshakePending_ = true;
    handshakeLimitMs_ = handshakeTimeLimitMs();
    handshakeDeadlineMs_ = handshakeLimitMs_ > 0 ? nowMs() + handshakeLimitMs_ : 0;
    const char* buffers[2] = {handshakeHeader_.data(), handshakeBody_.empty() ? "" : handshakeBody_.data()};
    const size_t lengths[2] = {handshakeHeader_.size(), handshakeBody_.size()};
    return driverChannel->send(2, buffers, lengths, handler, readTimeLimit(), this);
}

void Channel::handshakeDone() {
    handshakeDeadlineMs_ = 0;
    handshakePending_ = false;
}

int32_t Channel::readTimeLimit() const {
    const int64_t deadline = handshakeDeadlineMs_;
    if (deadline == 0) return 0;
    const int64_t left = deadline - nowMs();
    return left > 0 ? static_cast<int32_t>(left) : 1;
}

bool Channel::warnIfHandshakeExpired() {
    const int64_t deadline = handshakeDeadlineMs_;
    if (deadline == 0 || nowMs() < deadline) return false;
    // Any peer can have this happen at will: one line per 10 s for the process.
    static LineRate lines(10000);
    uint64_t heldBack = 0;
    if (lines.allow(heldBack))
        LOG4CXX_WARN(channelLogger(), "Channel::receive_CB(this=" << this << ") : no handshake from the peer within "
                                                                  << handshakeLimitMs_ << " ms, closing the connection"
                                                                  << (heldBack ? " (and " + std::to_string(heldBack) +
                                                                                     " more since the last such line)"
                                                                               : std::string())
                                                                  << ".");
    return true;
}

const char* Channel::driverText(int32_t code) const {
    return io_ && io_->driver() ? io_->driver()->strerror(code) : "";
}

}  // namespace tranzo
