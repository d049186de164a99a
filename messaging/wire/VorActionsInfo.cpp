#include "messaging/wire/VorActionsInfo.h"

#include "common/wire/CdrWrites.h"
#include "common/wire/CdrReads.h"

#include <ace/CDR_Stream.h>

#include <cerrno>
#include <cstring>
#include <new>

VorActionsInfo::VorActionsInfo()
    : action_(SI_ACTION_UNKNOWN), result_(WORKLOAD_UNKNOWN), method_(METHOD_UNKNOWN), value_(0) {}

VorActionsInfo::VorActionsInfo(const ActionOnSI& action, const ActionOnWorkload& result, const ServiceMethod& method,
                               int32_t value)
    : action_(action), result_(result), method_(method), value_(value) {}

VorActionsInfo::~VorActionsInfo() = default;

bool operator<<(ACE_OutputCDR& out, const VorActionsInfo* decision) {
    static const VorActionsInfo NONE;
    const VorActionsInfo& written = decision ? *decision : NONE;
    const ACE_CDR::ULong words[4] = {static_cast<ACE_CDR::ULong>(written.getAction()),
                                     static_cast<ACE_CDR::ULong>(written.getResult()),
                                     static_cast<ACE_CDR::ULong>(written.getMethod()),
                                     static_cast<ACE_CDR::ULong>(written.getValue())};
    if (out.do_byte_swap()) {
        for (ACE_CDR::ULong word : words) cdrwrites::writeNumber<ACE_CDR::ULong>(out, word);
        return out.good_bit();
    }
    // The four words follow one another without gaps: one reservation.
    char* room = cdrwrites::zeroPaddedRoom(out, sizeof(words), ACE_CDR::LONG_SIZE);
    if (!room) return false;
    std::memcpy(room, words, sizeof(words));
    return true;
}

bool operator>>(ACE_InputCDR& in, VorActionsInfo*& decision) {
    decision = nullptr;
    ACE_CDR::ULong action = 0, result = 0, method = 0;
    ACE_CDR::Long value = 0;
    if (!cdrreads::readNumber(in, action) || !cdrreads::readNumber(in, result) || !cdrreads::readNumber(in, method) ||
        !cdrreads::readNumber(in, value))
        return false;
    decision = new (std::nothrow)
        VorActionsInfo(static_cast<ActionOnSI>(action), static_cast<ActionOnWorkload>(result),
                       static_cast<ServiceMethod>(method), value);
    if (!decision) {
        errno = ENOMEM;
        return false;
    }
    return in.good_bit();
}
