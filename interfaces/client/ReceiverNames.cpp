#include "interfaces/client/ReceiverNames.h"

#include "base/ErrorCodes.h"
#include "messaging/core/MessagingErrors.h"

#include <ace/UUID.h>

#include <cstring>
#include <mutex>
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

// Written an octet at a time from a table: the client makes a name for every
// request it sends; the formatted print that to_string runs cost more than
// the UUID itself, and a digit at a time still some 200 instructions.
void writeUuidText(const ACE_Utils::UUID& uuid, char* text) {
    const auto octet = [&text](uint32_t value) {
        std::memcpy(text, HEX_PAIRS.digits[value & 0xFF], 2);
        text += 2;
    };
    const auto dash = [&text] { *text++ = '-'; };
    const uint32_t low = uuid.time_low();
    octet(low >> 24);
    octet(low >> 16);
    octet(low >> 8);
    octet(low);
    dash();
    octet(uuid.time_mid() >> 8);
    octet(uuid.time_mid());
    dash();
    octet(uuid.time_hi_and_version() >> 8);
    octet(uuid.time_hi_and_version());
    dash();
    octet(uuid.clock_seq_hi_and_reserved());
    octet(uuid.clock_seq_low());
    dash();
    for (u_char byte : uuid.node().node_ID()) octet(byte);
}

ACE_CString uuidText(const ACE_Utils::UUID& uuid) {
    char text[UUID_TEXT_LENGTH];
    writeUuidText(uuid, text);
    return ACE_CString(text, sizeof text);
}

namespace {
// The standard variant: with it ACE appends no process and thread ids,
// so the name is the plain 36-character text.
ACE_Utils::UUID freshUuid() {
    static std::once_flag started;
    std::call_once(started, [] { ACE_Utils::UUID_GENERATOR::instance()->init(); });
    ACE_Utils::UUID uuid;
    ACE_Utils::UUID_GENERATOR::instance()->generate_UUID(uuid, 0x0001, 0x80);
    return uuid;
}
}  // namespace

ACE_CString newReceiverName() { return uuidText(freshUuid()); }

std::string newReceiverNameText() {
    std::string text(UUID_TEXT_LENGTH, '\0');
    writeUuidText(freshUuid(), text.data());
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
