#include "SDK/java/native/JavaText.h"

#include "SDK/java/native/JavaErrors.h"

namespace kelojni {

namespace {

void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool isHigh(uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLow(uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

const char16_t REPLACEMENT = 0xFFFD;

}  // namespace

std::string utf8FromUtf16(const jchar* units, size_t count) {
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t unit = units[i];
        if (unit == 0) {
            out += "\xC0\x80";
        } else if (isHigh(unit) && i + 1 < count && isLow(units[i + 1])) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (isHigh(unit) || isLow(unit)) {
            appendUtf8(out, REPLACEMENT);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string utf16FromUtf8(const char* bytes, size_t count) {
    std::u16string out;
    out.reserve(count);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < count) {
        const unsigned char c = in[i];
        const size_t left = count - i;
        if (c < 0x80) {
            out += static_cast<char16_t>(c);
            i += 1;
        } else if (c == 0xC0 && left >= 2 && in[i + 1] == 0x80) {
            out += u'\0';
            i += 2;
        } else if (c >= 0xC2 && c <= 0xDF && left >= 2 && isContinuation(in[i + 1])) {
            out += static_cast<char16_t>(((c & 0x1F) << 6) | (in[i + 1] & 0x3F));
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF && left >= 3 && isContinuation(in[i + 1]) && isContinuation(in[i + 2]) &&
                   (c != 0xE0 || in[i + 1] >= 0xA0)) {
            out += static_cast<char16_t>(((c & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F));
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && left >= 4 && isContinuation(in[i + 1]) && isContinuation(in[i + 2]) &&
                   isContinuation(in[i + 3])) {
            const uint32_t code =
                ((c & 0x07) << 18) | ((in[i + 1] & 0x3F) << 12) | ((in[i + 2] & 0x3F) << 6) | (in[i + 3] & 0x3F);
            if (code < 0x10000 || code > 0x10FFFF) {
                out += REPLACEMENT;
            } else {
                out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
                out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
            }
            i += 4;
        } else {
            out += REPLACEMENT;
            i += 1;
        }
    }
    return out;
}

jstring newJavaString(JNIEnv* env, const char* bytes, size_t count) {
    const std::u16string units = utf16FromUtf8(bytes, count);
    return env->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

jstring newJavaString(JNIEnv* env, const std::string& text) { return newJavaString(env, text.data(), text.size()); }

JavaAutoString::JavaAutoString(JNIEnv* env, jstring string) : string(string), env(env) {}

JavaAutoString::~JavaAutoString() = default;

void JavaAutoString::get() {
    if (!string || fetched) return;
    const jsize count = env->GetStringLength(string);
    // The characters are copied out and given back at once, so nothing is
    // left for the destructor to release.
    const jchar* units = env->GetStringChars(string, nullptr);
    if (!units || env->ExceptionCheck()) raiseNoMemory(env, "JavaAutoString", __LINE__);
    chars = utf8FromUtf16(units, static_cast<size_t>(count));
    env->ReleaseStringChars(string, units);
    fetched = true;
}

const char* JavaAutoString::c_str() const { return fetched ? chars.c_str() : nullptr; }

int32_t JavaAutoString::getLength() const { return fetched ? static_cast<int32_t>(chars.size()) : 0; }

}  // namespace kelojni
