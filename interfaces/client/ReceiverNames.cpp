#include "interfaces/client/ReceiverNames.h"

#include "base/ErrorCodes.h"
#include "messaging/core/MessagingErrors.h"

#include <ace/UUID.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <new>

namespace corvCDRMarshal {

namespace {

// A fresh UUID colliding again is not expected; the bound keeps a channel
// that refuses every name from holding the caller forever.
const int NAME_ATTEMPTS = 4;

}  // namespace

namespace {
// The two lower-case hexadecimal digits of every octet value.
struct HexPairs {
    char digits[256][2];
};

constexpr HexPairs makeHexPairs() {
    constexpr char DIGITS[] = "0123456789abcdef";
    HexPairs pairs{};
    for (int value = 0; value < 256; ++value) {
        pairs.digits[value][0] = DIGITS[value >> 4];
        pairs.digits[value][1] = DIGITS[value & 0xF];
    }
    return pairs;
}

constexpr HexPairs HEX_PAIRS = makeHexPairs();
}  // namespace

namespace {
// A UUID's fields as its text lists them; node is its six octets.
struct UuidFields {
    uint32_t timeLow;
    uint16_t timeMid;
    uint16_t timeHiAndVersion;
    uint8_t clockSeqHiAndReserved;
    uint8_t clockSeqLow;
    const uint8_t* node;
};

// Written an octet at a time from a table: the client makes a name for every
// request it sends; the formatted print that to_string runs cost more than
// the UUID itself, and a digit at a time still some 200 instructions.
void writeFields(const UuidFields& fields, char* text) {
    const auto octet = [&text](uint32_t value) {
        std::memcpy(text, HEX_PAIRS.digits[value & 0xFF], 2);
        text += 2;
    };
    const auto dash = [&text] { *text++ = '-'; };
    octet(fields.timeLow >> 24);
    octet(fields.timeLow >> 16);
    octet(fields.timeLow >> 8);
    octet(fields.timeLow);
    dash();
    octet(fields.timeMid >> 8);
    octet(fields.timeMid);
    dash();
    octet(fields.timeHiAndVersion >> 8);
    octet(fields.timeHiAndVersion);
    dash();
    octet(fields.clockSeqHiAndReserved);
    octet(fields.clockSeqLow);
    dash();
    for (size_t i = 0; i < ACE_Utils::UUID_Node::NODE_ID_SIZE; ++i) octet(fields.node[i]);
}
}  // namespace

void writeUuidText(const ACE_Utils::UUID& uuid, char* text) {
    writeFields({uuid.time_low(), uuid.time_mid(), uuid.time_hi_and_version(), uuid.clock_seq_hi_and_reserved(),
                 uuid.clock_seq_low(), reinterpret_cast<const uint8_t*>(uuid.node().node_ID())},
                text);
}

ACE_CString uuidText(const ACE_Utils::UUID& uuid) {
    char text[UUID_TEXT_LENGTH];
    writeUuidText(uuid, text);
    return ACE_CString(text, sizeof text);
}

namespace {
// From 15 October 1582, the UUID's epoch, to the Unix one, in the 100 ns
// ticks of a UUID's time.
constexpr uint64_t UUID_EPOCH_TICKS = 0x01B21DD213814000ULL;
constexpr uint64_t TICKS_PER_MICROSECOND = 10;

uint64_t ticksNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<uint64_t>(now.tv_sec) * 10000000ULL + static_cast<uint64_t>(now.tv_nsec) / 100 +
           UUID_EPOCH_TICKS;
}

// Time-based UUIDs of the standard variant on the node and clock sequence of
// ACE's generator, stamped here without the generator's lock and its UUID
// objects (some 600 instructions a name, two names a task). Each name takes
// a tick after the last one (the clock's, or the next when names come faster
// or the clock was set back), so none repeats in the process. ACE stamps
// whole microseconds only; these skip them, so that a name ACE makes in the
// same process never meets one of these either.
class NameStamps {
public:
    NameStamps() {
        ACE_Utils::UUID_GENERATOR::instance()->init();
        ACE_Utils::UUID first;
        ACE_Utils::UUID_GENERATOR::instance()->generate_UUID(first, 0x0001, 0x80);
        clockSeqHiAndReserved_ = first.clock_seq_hi_and_reserved();
        clockSeqLow_ = first.clock_seq_low();
        std::memcpy(node_, first.node().node_ID(), sizeof node_);
        last_ = ticksNow();
    }

    void writeNew(char* text) {
        const uint64_t now = ticksNow();
        uint64_t last = last_.load(std::memory_order_relaxed);
        uint64_t stamp = 0;
        do {
            stamp = std::max(now, last + 1);
            if (stamp % TICKS_PER_MICROSECOND == 0) ++stamp;
        } while (!last_.compare_exchange_weak(last, stamp, std::memory_order_relaxed));
        const uint16_t VERSION_1 = 0x1000;
        writeFields({static_cast<uint32_t>(stamp), static_cast<uint16_t>(stamp >> 32),
                     static_cast<uint16_t>(((stamp >> 48) & 0x0FFF) | VERSION_1), clockSeqHiAndReserved_, clockSeqLow_,
                     node_},
                    text);
    }

private:
    uint8_t clockSeqHiAndReserved_ = 0;
    uint8_t clockSeqLow_ = 0;
    uint8_t node_[ACE_Utils::UUID_Node::NODE_ID_SIZE] = {};
    std::atomic<uint64_t> last_{0};
};

NameStamps& nameStamps() {
    static NameStamps stamps;
    return stamps;
}
}  // namespace

ACE_CString newReceiverName() {
    char text[UUID_TEXT_LENGTH];
    nameStamps().writeNew(text);
    return ACE_CString(text, sizeof text);
}

std::string newReceiverNameText() {
    std::string text(UUID_TEXT_LENGTH, '\0');
    nameStamps().writeNew(text.data());
    return text;
}

int32_t bindReceiver(tranzo::Channel* channel, PrototypeMaker makePrototypes, tranzo::CallCompletion* receiver,
                     ACE_CString& name, tranzo::Stub*& stub) {
    stub = nullptr;
    const int32_t duplicated = -static_cast<int32_t>(vor::messageId(tranzo::TRANZO_BIND_TYPE_DUPLICATED));
    int32_t result = -1;
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        if (attempt > 0) name = newReceiverName();
        tranzo::Stub* candidate = new (std::nothrow) tranzo::Stub(name.c_str(), channel);
        if (candidate == nullptr) return -1;
        ACE_Unbounded_Set<tranzo::Call*> prototypes;
        try {
            makePrototypes(prototypes);
        } catch (const std::bad_alloc&) {
            for (tranzo::Call* call : prototypes) delete call;
            candidate->destroy();
            return -1;
        }
        result = candidate->bind(prototypes, receiver);
        if (result == 0) {
            stub = candidate;
            return 0;
        }
        candidate->destroy();
        if (result != duplicated) return result;
    }
    return result;
}

}  // namespace corvCDRMarshal
