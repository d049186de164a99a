#ifndef COMMON_CDRREADS_H
#define COMMON_CDRREADS_H

// Octets and numbers of a received CDR body read in place: the aligned bytes copied
// out of the stream's buffer, without ACE's reader's call into the library.
// A stream in the other byte order is read by ACE's reader, which swaps.

#include <ace/CDR_Stream.h>

#include <cstring>

namespace cdrreads {

// A number of 2 or 4 bytes aligned to its size; false (the stream's good bit
// false) past the stream's end, as ACE's reader.
template <class T>
inline bool readNumber(ACE_InputCDR& in, T& value) {
    static_assert(sizeof(T) == 2 || sizeof(T) == 4, "a CDR short or long");
    if (in.do_byte_swap()) return in >> value;
    char* at = nullptr;
    if (in.adjust(sizeof(T), sizeof(T), at) != 0) return false;
    std::memcpy(&value, at, sizeof(T));
    return true;
}

// One octet; false (the stream's good bit false) past the stream's end.
inline bool readOctet(ACE_InputCDR& in, ACE_CDR::Octet& value) {
    char* at = nullptr;
    if (in.adjust(1, 1, at) != 0) return false;
    value = static_cast<ACE_CDR::Octet>(*at);
    return true;
}

// count octets into the caller's room; false (the stream's good bit false)
// past the stream's end, as ACE's reader.
inline bool readOctets(ACE_InputCDR& in, void* into, size_t count) {
    char* at = nullptr;
    if (in.adjust(count, 1, at) != 0) return false;
    std::memcpy(into, at, count);
    return true;
}

}  // namespace cdrreads

#endif
