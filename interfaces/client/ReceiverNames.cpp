#include "interfaces/client/ReceiverNames.h"

#include "base/ErrorCodes.h"
#include "messaging/core/MessagingErrors.h"

#include <ace/UUID.h>

#include <mutex>
#include <new>

namespace corvCDRMarshal {

namespace {

// A fresh UUID colliding again is not expected; the bound keeps a channel
// that refuses every name from holding the caller forever.
const int NAME_ATTEMPTS = 4;

}  // namespace

// Written digit by digit: the client makes a name for every request it
// sends, and the formatted print that to_string runs, with the text it
// allocates and keeps, cost more than the UUID itself.
void writeUuidText(const ACE_Utils::UUID& uuid, char* text) {
    static const char DIGITS[] = "0123456789abcdef";
    char* at = text;
    auto put = [&at](uint32_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) *at++ = DIGITS[(value >> shift) & 0xF];
    };
    put(uuid.time_low(), 8);
    *at++ = '-';
    put(uuid.time_mid(), 4);
    *at++ = '-';
    put(uuid.time_hi_and_version(), 4);
    *at++ = '-';
    put(uuid.clock_seq_hi_and_reserved(), 2);
    put(uuid.clock_seq_low(), 2);
    *at++ = '-';
    for (u_char byte : uuid.node().node_ID()) put(byte, 2);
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
