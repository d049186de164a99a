#ifndef COMMON_CDRWRITES_H
#define COMMON_CDRWRITES_H

// The CDR forms of numbers, texts and octet runs written in place: one
// reservation in the stream for the whole value, the bytes its alignment
// skips set to zero, the value copied in. ACE's own writers make a call into
// the library per piece (the pad, the length word, the characters); every
// argument of every call goes through here. The octets are those of ACE's
// writers, the padding zeros as padWithZeros writes them.

#include <ace/CDR_Stream.h>

#include <cstddef>
#include <cstring>

namespace cdrwrites {

// Zeros the gap bytes (fewer than 8) at gap with plain stores: a call of
// the C library's memset costs more than the bytes.
inline void zeroGap(char* gap, size_t bytes) {
    static const char ZEROS[4] = {};
    if (bytes & 4) std::memcpy(gap, ZEROS, 4), gap += 4;
    if (bytes & 2) std::memcpy(gap, ZEROS, 2), gap += 2;
    if (bytes & 1) *gap = 0;
}

// Room for size bytes at the stream's next multiple of align (a power of
// two, at most ACE_CDR::MAX_ALIGNMENT), the skipped bytes before it zeroed;
// the stream is moved past it. Null when the stream failed or could not grow.
inline char* zeroPaddedRoom(ACE_OutputCDR& out, size_t size, size_t align) {
    if (!out.good_bit()) return nullptr;
    const size_t at = out.current_alignment();
    const size_t gap = ACE_align_binary(at, align) - at;
    char* room = nullptr;
    // Whether it fits or the stream grows, the gap lies just before the room
    // in the room's own block.
    if (out.adjust(size, align, room) != 0) return nullptr;
    zeroGap(room - gap, gap);
    return room;
}

// A number of 2, 4 or 8 bytes, aligned to its size.
template <class T>
inline bool writeNumber(ACE_OutputCDR& out, T value) {
    static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "a CDR short, long or long long");
    if (out.do_byte_swap()) return out << value;
    char* room = zeroPaddedRoom(out, sizeof(T), sizeof(T));
    if (!room) return false;
    std::memcpy(room, &value, sizeof(T));
    return true;
}

// One octet (a CDR boolean is the octet 1 or 0).
inline bool writeOctet(ACE_OutputCDR& out, ACE_CDR::Octet value) {
    char* room = zeroPaddedRoom(out, 1, 1);
    if (!room) return false;
    *room = static_cast<char>(value);
    return true;
}

// count octets as they are, unaligned.
inline bool writeOctets(ACE_OutputCDR& out, const void* octets, size_t count) {
    if (count == 0) return true;
    char* room = zeroPaddedRoom(out, count, 1);
    if (!room) return false;
    std::memcpy(room, octets, count);
    return true;
}

// A 4-byte count, then that many octets, in one reservation.
inline bool writeCountedOctets(ACE_OutputCDR& out, const void* octets, size_t count) {
    const ACE_CDR::ULong counted = static_cast<ACE_CDR::ULong>(count);
    if (out.do_byte_swap()) return out.write_ulong(counted) && writeOctets(out, octets, count);
    char* room = zeroPaddedRoom(out, ACE_CDR::LONG_SIZE + count, ACE_CDR::LONG_SIZE);
    if (!room) return false;
    std::memcpy(room, &counted, ACE_CDR::LONG_SIZE);
    if (count) std::memcpy(room + ACE_CDR::LONG_SIZE, octets, count);
    return true;
}

// A CDR string: the length with its terminating zero, the characters and
// the zero (length 0 is the text of a single zero, as ACE writes it).
inline bool writeString(ACE_OutputCDR& out, const char* characters, size_t length) {
    const ACE_CDR::ULong counted = static_cast<ACE_CDR::ULong>(length + 1);
    if (out.do_byte_swap() || counted == 0) return out.write_string(static_cast<ACE_CDR::ULong>(length), characters);
    char* room = zeroPaddedRoom(out, ACE_CDR::LONG_SIZE + counted, ACE_CDR::LONG_SIZE);
    if (!room) return false;
    std::memcpy(room, &counted, ACE_CDR::LONG_SIZE);
    if (length) std::memcpy(room + ACE_CDR::LONG_SIZE, characters, length);
    room[ACE_CDR::LONG_SIZE + length] = '\0';
    return true;
}

inline bool writeString(ACE_OutputCDR& out, const ACE_CString& text) {
    return writeString(out, text.c_str(), text.length());
}

}  // namespace cdrwrites

#endif
