#include "base/VorEncodeDecode.h"

#include <cstring>
#include <new>

namespace {
const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const int GROUPS_PER_LINE = 19;  // 76 characters

int sextet(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

char* copyOf(const char* data, int32_t length) {
    char* copy = new char[length > 0 ? length : 1];
    if (length > 0) std::memcpy(copy, data, static_cast<size_t>(length));
    return copy;
}
}  // namespace

VorEncodeDecode::~VorEncodeDecode() {
    delete[] output_;
    if (ownsInput_) delete[] input_;
}

void VorEncodeDecode::init(char** data, int32_t length, bool copy) {
    if (ownsInput_) delete[] input_;
    const char* source = data ? *data : nullptr;
    ownsInput_ = copy && source;
    input_ = ownsInput_ ? copyOf(source, length) : const_cast<char*>(source);
    inputLength_ = source ? length : 0;
}

void VorEncodeDecode::replaceOutput(char* output, int32_t length) {
    delete[] output_;
    output_ = output;
    outputLength_ = length;
}

bool VorEncodeDecode::encode() {
    if (!input_) return false;
    const unsigned char* in = reinterpret_cast<const unsigned char*>(input_);
    int32_t fullGroups = inputLength_ / 3;
    int32_t size = (fullGroups + 1) * 4 + 2 * (fullGroups / GROUPS_PER_LINE) + 1;
    char* out = new char[size];
    int32_t n = 0;
    for (int32_t g = 0; g < fullGroups; ++g) {
        uint32_t bits = (in[3 * g] << 16) | (in[3 * g + 1] << 8) | in[3 * g + 2];
        out[n++] = ALPHABET[(bits >> 18) & 63];
        out[n++] = ALPHABET[(bits >> 12) & 63];
        out[n++] = ALPHABET[(bits >> 6) & 63];
        out[n++] = ALPHABET[bits & 63];
        if ((g + 1) % GROUPS_PER_LINE == 0) {
            out[n++] = '\r';
            out[n++] = '\n';
        }
    }
    int32_t rest = inputLength_ - 3 * fullGroups;
    if (rest > 0) {
        uint32_t bits = in[3 * fullGroups] << 16;
        if (rest == 2) bits |= in[3 * fullGroups + 1] << 8;
        out[n++] = ALPHABET[(bits >> 18) & 63];
        out[n++] = ALPHABET[(bits >> 12) & 63];
        out[n++] = rest == 2 ? ALPHABET[(bits >> 6) & 63] : '=';
        out[n++] = '=';
    }
    out[n] = '\0';
    replaceOutput(out, n);
    return true;
}

bool VorEncodeDecode::decode() {
    if (!input_) return false;
    char* out = new char[inputLength_ > 0 ? inputLength_ : 1];
    int32_t n = 0;
    uint32_t bits = 0;
    int count = 0;
    auto flush = [&]() {
        int bytes = count * 6 / 8;
        bits <<= 6 * (4 - count);
        for (int i = 0; i < bytes; ++i) out[n++] = static_cast<char>((bits >> (16 - 8 * i)) & 0xff);
        bits = 0;
        count = 0;
    };
    for (int32_t i = 0; i < inputLength_; ++i) {
        int v = sextet(static_cast<unsigned char>(input_[i]));
        if (v < 0) continue;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        if (++count == 4) flush();
    }
    if (count > 0) flush();
    replaceOutput(out, n);
    return true;
}

void VorEncodeDecode::getInput(char** data, int32_t* length, bool copy) const {
    *data = copy && input_ ? copyOf(input_, inputLength_) : input_;
    *length = inputLength_;
}

void VorEncodeDecode::getOutput(char** data, int32_t* length, bool copy) const {
    *data = copy && output_ ? copyOf(output_, outputLength_) : output_;
    *length = outputLength_;
}
