#include "servers/tep/daemon/service/InvokeReplyBody.h"

#include "common/memory/CombinedDataBlock.h"
#include "common/wire/CdrInput.h"

#include <ace/Message_Block.h>

#include <cstring>

namespace tep {

namespace {

// The body's fields in order, each number at its 4-octet boundary from the
// body's start (the stream aligns so, reading an unaligned body from an
// aligned copy); any field that is not wholly there stops the reading.
class Fields {
public:
    Fields(const char* body, size_t length) : body_(body), length_(length) {}

    bool number(uint32_t& value) {
        at_ = (at_ + 3) & ~size_t(3);
        if (at_ > length_ || length_ - at_ < 4) return false;
        const auto* octets = reinterpret_cast<const unsigned char*>(body_ + at_);
        value = uint32_t(octets[0]) | uint32_t(octets[1]) << 8 | uint32_t(octets[2]) << 16 | uint32_t(octets[3]) << 24;
        at_ += 4;
        return true;
    }
    // Octets of a count read just before: there, and within a frame.
    const char* octets(uint32_t count) {
        if (count > length_ - at_ || count > vor::maxFrameSize()) return nullptr;
        const char* start = body_ + at_;
        at_ += count;
        return start;
    }

private:
    const char* body_;
    size_t length_;
    size_t at_ = 0;
};

}  // namespace

bool readPlainInvokeReply(const char* body, size_t length, PlainInvokeReply& reply) {
    Fields fields(body, length);
    uint32_t textCount = 0, errorCode = 0, controlCode = 0, sessionId = 0, taskId = 0, outputCount = 0;
    if (!fields.number(textCount)) return false;
    if (textCount > 0) {
        // The instance id: a counted text that ends in its zero (unused here).
        const char* text = fields.octets(textCount);
        if (!text || text[textCount - 1] != '\0') return false;
    }
    if (!fields.number(errorCode) || errorCode != 0) return false;
    if (!fields.number(controlCode) || !fields.number(sessionId) || !fields.number(taskId) ||
        !fields.number(outputCount))
        return false;
    ACE_Message_Block* output = nullptr;
    if (outputCount > 0) {
        const char* octets = fields.octets(outputCount);
        if (!octets) return false;
        // The output outlives the reply on another thread: a recycled block
        // whose count any thread may change, as the general decoder makes.
        output = newCombinedMessageBlock(outputCount);
        if (!output) return false;
        std::memcpy(output->wr_ptr(), octets, outputCount);
        output->wr_ptr(outputCount);
    }
    reply.controlCode = static_cast<int32_t>(controlCode);
    reply.output = output;
    return true;
}

}  // namespace tep
