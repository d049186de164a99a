#ifndef ANK_RUD_XDR_TEST_UTIL_H
#define ANK_RUD_XDR_TEST_UTIL_H

// Encoding into words written as hex text, and decoding from them.

#include "ank/install/hux/rud/rud_xdr.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace rud_test {

inline PacketHeader header(int version) {
    PacketHeader h{};
    h.version = version;
    return h;
}

// "0000000A 3FF00000" -> bytes.
inline std::string bytes(const std::string& words) {
    std::istringstream in(words);
    std::string word, out;
    while (in >> word) {
        const unsigned long value = std::stoul(word, nullptr, 16);
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
    }
    return out;
}

inline std::string words(const std::string& data) {
    std::string out;
    for (size_t i = 0; i + 4 <= data.size(); i += 4) {
        char word[16];
        std::snprintf(word, sizeof(word), "%s%02X%02X%02X%02X", i ? " " : "", static_cast<unsigned char>(data[i]),
                      static_cast<unsigned char>(data[i + 1]), static_cast<unsigned char>(data[i + 2]),
                      static_cast<unsigned char>(data[i + 3]));
        out += word;
    }
    return out;
}

// Encodes with the codec; the bytes, or "FAILED".
template <typename Record>
std::string encode(int (*codec)(XDR*, Record*, PacketHeader*), Record* record, int version = 5) {
    std::vector<char> buffer(1 << 16);
    XDR xdrs;
    xdrmem_create(&xdrs, buffer.data(), static_cast<uint32_t>(buffer.size()), XDR_ENCODE);
    PacketHeader h = header(version);
    if (!codec(&xdrs, record, &h)) return "FAILED";
    return std::string(buffer.data(), xdrs.x_ops->x_getpostn(&xdrs));
}

// A decode stream over a copy of data (kept alive by the holder).
struct DecodeStream {
    explicit DecodeStream(const std::string& data) : buffer(data.begin(), data.end()) {
        if (buffer.empty()) buffer.push_back(0);
        xdrmem_create(&xdrs, buffer.data(), static_cast<uint32_t>(data.size()), XDR_DECODE);
    }
    uint32_t position() { return xdrs.x_ops->x_getpostn(&xdrs); }
    std::vector<char> buffer;
    XDR xdrs;
};

}  // namespace rud_test

#endif
