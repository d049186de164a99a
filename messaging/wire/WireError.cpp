#include "messaging/wire/WireError.h"

#include "common/wire/CdrWrites.h"
#include "common/wire/CdrReads.h"
#include "messaging/wire/BlockInput.h"
#include "common/wire/CdrInput.h"
#include "common/memory/SyncVorMessageBlock.h"
#include "messaging/wire/WireValues.h"
#include "common/memory/ZeroFilledAllocator.h"

#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>

namespace {

const ACE_CDR::UShort WITH_DATA = 1;
const size_t ARGUMENT_MIN_BYTES = 4;  // a text is at least its length

// Everything after the code of a negative-code error.
bool readErrorBody(ACE_InputCDR& in, int32_t code, IVorErrorInfo*& error) {
    ACE_CString location, detail, name;
    if (!vor::readText(in, location) || !vor::readText(in, detail) || !vor::readText(in, name)) return false;
    ACE_CDR::ULong count = 0;
    if (!cdrreads::readNumber(in, count) || !vor::fitsInStream(in, count, ARGUMENT_MIN_BYTES)) return false;
    vor::ArgList arguments;
    for (ACE_CDR::ULong i = 0; i < count; ++i) {
        ACE_CString argument;
        if (!vor::readText(in, argument)) return false;
        arguments.push_back(argument);
    }

    std::unique_ptr<VorErrorInfo> created(new (std::nothrow)
                                              VorErrorInfo(code, location, detail, name, arguments));
    if (!created) {
        errno = ENOMEM;
        return false;
    }
    ACE_CDR::UShort flag = 0;
    if (!cdrreads::readNumber(in, flag)) return false;
    if (flag == WITH_DATA) {
        ACE_Message_Block* data = nullptr;
        if (!(in >> data)) return false;
        created->setData(data);  // keeps its own copy
        data->release();
        ACE_CString message;
        if (!vor::readText(in, message)) return false;
        created->setMessage(message);
    }
    if (!in.good_bit()) return false;
    error = created.release();
    return true;
}

}  // namespace

bool operator<<(ACE_OutputCDR& out, const IVorErrorInfo* error) {
    const int32_t code = error ? error->getCode() : 0;
    cdrwrites::writeNumber<ACE_CDR::Long>(out, code);
    if (code >= 0) return out.good_bit();
    cdrwrites::writeString(out, error->getLocation());
    cdrwrites::writeString(out, error->getDetail());
    cdrwrites::writeString(out, error->getName());
    const vor::ArgList& arguments = error->getArguments();
    cdrwrites::writeNumber<ACE_CDR::ULong>(out, static_cast<ACE_CDR::ULong>(arguments.size()));
    for (const ACE_CString& argument : arguments) cdrwrites::writeString(out, argument);
    const ACE_Message_Block* data = error->getData();
    cdrwrites::writeNumber<ACE_CDR::UShort>(out, data ? WITH_DATA : 0);
    if (data) {
        if (!(out << *data)) return false;
        cdrwrites::writeString(out, error->getMessage());
    }
    return out.good_bit();
}

bool operator>>(ACE_InputCDR& in, IVorErrorInfo*& error) {
    error = nullptr;
    ACE_CDR::Long code = 0;
    if (!cdrreads::readNumber(in, code)) return false;
    if (code >= 0) return in.good_bit();
    try {
        return readErrorBody(in, code, error);
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
}

ACE_Message_Block* writeErrorBlock(const IVorErrorInfo* error) {
    if (!error) return nullptr;
    ACE_OutputCDR out(size_t(0), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, ZeroFilledAllocator::instance(), nullptr, nullptr,
                      256, 1, 2);
    out.write_boolean(true);
    if (!(out << error)) return nullptr;
    const size_t total = out.total_length();
    ACE_Message_Block* block = new (std::nothrow) SyncVorMessageBlock(total + 8);
    if (!block || !block->base() || block->space() < total) {
        errno = ENOMEM;
        if (block) block->release();
        return nullptr;
    }
    for (const ACE_Message_Block* part = out.begin(); part; part = part->cont()) block->copy(part->rd_ptr(), part->length());
    return block;
}

IVorErrorInfo* readErrorBlock(const ACE_Message_Block* block) {
    if (!block || block->total_length() == 0) return nullptr;
    BlockInput input(*block);
    ACE_InputCDR* in = input.stream();
    if (!in) {
        errno = ENOMEM;
        return nullptr;
    }
    ACE_CDR::Boolean littleEndian = false;
    if (!in->read_boolean(littleEndian)) return nullptr;
    in->reset_byte_order(littleEndian ? ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN : ACE_CDR::BYTE_ORDER_BIG_ENDIAN);
    IVorErrorInfo* error = nullptr;
    *in >> error;
    return error;
}
