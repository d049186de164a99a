#include "interfaces/marshal/VorStringVector.h"

#include "common/wire/CdrInput.h"

#include <cerrno>
#include <memory>
#include <new>

namespace {
// A text on the wire takes at least its 4-byte length.
const size_t TEXT_MIN_BYTES = 4;
}

bool operator<<(ACE_OutputCDR& out, const VorStringVector& texts) {
    out.write_ulong(static_cast<ACE_CDR::ULong>(texts.size()));
    for (const ACE_CString& text : texts) out.write_string(text);
    return out.good_bit();
}

bool operator>>(ACE_InputCDR& in, VorStringVector*& texts) {
    ACE_CDR::ULong count = 0;
    if (!in.read_ulong(count)) return false;
    if (count == 0) return in.good_bit();
    texts = nullptr;
    if (!vor::fitsInStream(in, count, TEXT_MIN_BYTES)) return false;
    std::unique_ptr<VorStringVector> read(new (std::nothrow) VorStringVector());
    if (!read) {
        errno = ENOMEM;
        return false;
    }
    try {
        read->reserve(count);
        for (ACE_CDR::ULong i = 0; i < count; ++i) {
            ACE_CString text;
            if (!vor::readText(in, text)) return false;
            read->push_back(text);
        }
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    texts = read.release();
    return in.good_bit();
}

void deleteStringVector(VorStringVector* texts) { delete texts; }
