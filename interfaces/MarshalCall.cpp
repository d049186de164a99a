#include "MarshalCall.h"

#include "ZeroFilledAllocator.h"

#include <cerrno>
#include <new>

namespace corvCDRMarshal {

namespace {
const size_t MEMCPY_TRADEOFF = 256;
const ACE_CDR::Octet CDR_MAJOR = 1;
const ACE_CDR::Octet CDR_MINOR = 2;
}  // namespace

void MarshalCall::writeHeader(ACE_OutputCDR& out) { out.write_boolean(true); }

bool MarshalCall::readHeader(ACE_InputCDR& in) {
    ACE_CDR::Boolean littleEndian = false;
    if (!in.read_boolean(littleEndian)) return false;
    in.reset_byte_order(littleEndian ? ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN : ACE_CDR::BYTE_ORDER_BIG_ENDIAN);
    return in.good_bit();
}

ACE_OutputCDR* MarshalCall::newOutput(size_t sizeHint) {
    ACE_OutputCDR* out = new (std::nothrow)
        ACE_OutputCDR(sizeHint, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, ZeroFilledAllocator::instance(), nullptr, nullptr,
                      MEMCPY_TRADEOFF, CDR_MAJOR, CDR_MINOR);
    if (out == nullptr || out->begin() == nullptr || !out->good_bit()) {
        delete out;
        errno = ENOMEM;
        return nullptr;
    }
    return out;
}

}  // namespace corvCDRMarshal
