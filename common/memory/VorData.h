#ifndef COMMON_VORDATA_H
#define COMMON_VORDATA_H

#include <cstdint>
#include <vector>

// An owned block of bytes with its length, for credentials and tokens.
// A non-empty block keeps a zero byte after its bytes, so a text held in it
// can be read as a C string; the length does not count that byte.
class VorData {
public:
    VorData() = default;
    VorData(const void* bytes, uint32_t length) {
        if (!bytes || length == 0) return;
        const char* from = static_cast<const char*>(bytes);
        bytes_.assign(from, from + length);
        bytes_.push_back('\0');
    }
    VorData(const VorData&) = default;
    VorData& operator=(const VorData&) = default;

    // Null when empty.
    const char* data() const { return bytes_.empty() ? nullptr : bytes_.data(); }
    uint32_t length() const { return bytes_.empty() ? 0 : static_cast<uint32_t>(bytes_.size() - 1); }
    bool empty() const { return bytes_.empty(); }

private:
    std::vector<char> bytes_;
};

#endif
