#include "messaging/wire/VorActionsInfo.h"

#include "messaging/wire/CdrWrites.h"
#include "common/wire/CdrReads.h"

#include <ace/CDR_Stream.h>

#include <cerrno>
#include <new>

VorActionsInfo::VorActionsInfo()
    : action_(SI_ACTION_UNKNOWN), result_(WORKLOAD_UNKNOWN), method_(METHOD_UNKNOWN), value_(0) {}

VorActionsInfo::VorActionsInfo(const ActionOnSI& action, const ActionOnWorkload& result, const ServiceMethod& method,
                               int32_t value)
    : action_(action), result_(result), method_(method), value_(value) {}

VorActionsInfo::~VorActionsInfo() = default;

bool operator<<(ACE_OutputCDR& out, const VorActionsInfo* decision) {
    VorActionsInfo none;
    const VorActionsInfo& written = decision ? *decision : none;
    cdrwrites::writeNumber<ACE_CDR::ULong>(out, static_cast<ACE_CDR::ULong>(written.getAction()));
    cdrwrites::writeNumber<ACE_CDR::ULong>(out, static_cast<ACE_CDR::ULong>(written.getResult()));
    cdrwrites::writeNumber<ACE_CDR::ULong>(out, static_cast<ACE_CDR::ULong>(written.getMethod()));
    cdrwrites::writeNumber<ACE_CDR::Long>(out, written.getValue());
    return out.good_bit();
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
