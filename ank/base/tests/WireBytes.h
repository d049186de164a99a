#ifndef ANK_BASE_TESTS_WIREBYTES_H
#define ANK_BASE_TESTS_WIREBYTES_H

// XDR bytes written by hand, as a peer of any protocol version would send
// them: big-endian words, counted strings with padding, and sections whose
// length word counts itself.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ankbase_test {

class WireBytes {
public:
    WireBytes& i(int32_t value) { return u(static_cast<uint32_t>(value)); }
    WireBytes& u(uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(value >> shift));
        return *this;
    }
    WireBytes& f(float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return u(bits);
    }
    WireBytes& s(const std::string& text) {
        u(static_cast<uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        while (bytes.size() % 4) bytes.push_back(0);
        return *this;
    }
    // Counted bytes: the length word, the bytes, padding.
    WireBytes& o(const std::vector<unsigned char>& data) {
        u(static_cast<uint32_t>(data.size()));
        bytes.insert(bytes.end(), data.begin(), data.end());
        while (bytes.size() % 4) bytes.push_back(0);
        return *this;
    }
    WireBytes& begin() {
        open_.push_back(bytes.size());
        return u(0);
    }
    WireBytes& end() {
        const size_t start = open_.back();
        open_.pop_back();
        const uint32_t length = static_cast<uint32_t>(bytes.size() - start);
        for (int k = 0; k < 4; ++k) bytes[start + k] = static_cast<char>(length >> (24 - 8 * k));
        return *this;
    }
    // The bytes as the fake daemon's raw item.
    std::string token() const {
        static const char digits[] = "0123456789abcdef";
        std::string text = "x:";
        for (char c : bytes) {
            text += digits[static_cast<unsigned char>(c) >> 4];
            text += digits[static_cast<unsigned char>(c) & 15];
        }
        return text;
    }

    std::vector<char> bytes;

private:
    std::vector<size_t> open_;
};

}  // namespace ankbase_test

#endif
