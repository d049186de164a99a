/*
 * Turns an application report into its CDR form and back. Both operators walk the fields in one
 * fixed order, so a change to either needs its mirror in the other. The reader stores its record
 * in the target before the first field is read, so a later failure leaves it there rather than
 * freeing it.
 */
#include "interfaces/director/AppOutput.h"

#include "common/wire/CdrInput.h"

#include <cerrno>
#include <limits>
#include <new>

namespace {
// A pair on the wire takes at least its two 4-byte lengths.
const size_t PAIR_MIN_BYTES = 8;
}

bool operator<<(ACE_OutputCDR& out, const AppOutput& output) {
    for (uint32_t counter : output.counters) out.write_ulong(counter);
    for (int32_t value : output.values) out.write_long(value);
    // The count travels as a signed long, so a larger size would turn negative in the cast. The
    // ten numbers are already in the stream when this returns false.
    if (output.pairs.size() > static_cast<size_t>(std::numeric_limits<ACE_CDR::Long>::max())) return false;
    out.write_long(static_cast<ACE_CDR::Long>(output.pairs.size()));
    for (const AppOutput::Pair& pair : output.pairs) {
        out.write_string(pair.name);
        out.write_string(pair.value);
    }
    // An empty text is left out altogether, and the reader takes leftover bytes as the sign of
    // one. Nothing may therefore follow this record in its stream.
    if (output.lastErrorText.length() > 0) out.write_string(output.lastErrorText);
    return out.good_bit();
}

bool operator>>(ACE_InputCDR& in, AppOutput*& output) {
    output = new (std::nothrow) AppOutput();
    if (!output) {
        errno = ENOMEM;
        return false;
    }
    for (uint32_t& counter : output->counters) {
        ACE_CDR::ULong read = 0;
        if (!in.read_ulong(read)) return false;
        counter = read;
    }
    for (int32_t& value : output->values) {
        ACE_CDR::Long read = 0;
        if (!in.read_long(read)) return false;
        value = read;
    }
    ACE_CDR::Long count = 0;
    if (!in.read_long(count)) return false;
    // The check comes before reserve, so a corrupt count cannot cause a huge allocation: 1000
    // pairs would need 8000 bytes still unread.
    if (count > 0 && !vor::fitsInStream(in, static_cast<uint64_t>(count), PAIR_MIN_BYTES)) return false;
    try {
        if (count > 0) output->pairs.reserve(static_cast<size_t>(count));
        for (ACE_CDR::Long i = 0; i < count; ++i) {
            AppOutput::Pair pair;
            if (!vor::readText(in, pair.name) || !vor::readText(in, pair.value)) return false;
            output->pairs.push_back(pair);
        }
        if (in.length() > 0 && !vor::readText(in, output->lastErrorText)) return false;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return false;
    }
    return in.good_bit();
}
