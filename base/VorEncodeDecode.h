#ifndef COMMON_VORENCODEDECODE_H
#define COMMON_VORENCODEDECODE_H

#include <cstdint>

// Base64 (standard alphabet, "=" padding). Encoding breaks lines after every
// 76 characters with CR LF; decoding skips every character outside the alphabet.
class VorEncodeDecode {
public:
    VorEncodeDecode() = default;
    virtual ~VorEncodeDecode();
    VorEncodeDecode(const VorEncodeDecode&) = delete;
    VorEncodeDecode& operator=(const VorEncodeDecode&) = delete;

    // With copy the codec keeps its own copy; without, the caller's bytes must outlive it.
    void init(char** data, int32_t length, bool copy);
    bool encode();
    bool decode();
    // With copy the caller gets a new buffer (free it with delete[]); without, the codec's own.
    void getInput(char** data, int32_t* length, bool copy) const;
    void getOutput(char** data, int32_t* length, bool copy) const;

private:
    void replaceOutput(char* output, int32_t length);

    char* input_ = nullptr;
    int32_t inputLength_ = 0;
    bool ownsInput_ = false;
    char* output_ = nullptr;
    int32_t outputLength_ = 0;
};

#endif
