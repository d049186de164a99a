#ifndef SDK_CPP_TESTS_SAMPLEMESSAGE_H
#define SDK_CPP_TESTS_SAMPLEMESSAGE_H

#include "SDK/cpp/kelo.h"

#include <string>

// The tests' message: a number, a text, a flag and a count, in that order
// (the fields of the body encoding's worked example).
struct SampleMessage : public kelo::Message {
    int number = 0;
    std::string text;
    bool flag = false;
    unsigned long long count = 0;

    SampleMessage() = default;
    SampleMessage(int n, const std::string& t, bool f, unsigned long long c) : number(n), text(t), flag(f), count(c) {}

    void serialize(kelo::KeloSmartPtr<kelo::OutputStream>& out) override {
        out->write(number);
        out->write(text);
        out->write(flag);
        out->write(count);
    }
    void deserialize(kelo::KeloSmartPtr<kelo::InputStream>& in) override {
        in->read(number);
        in->read(text);
        in->read(flag);
        in->read(count);
    }
    using kelo::Message::deserialize;
    using kelo::Message::serialize;

    bool operator==(const SampleMessage& other) const {
        return number == other.number && text == other.text && flag == other.flag && count == other.count;
    }
};

#endif
