#include "SDK/cpp/DefaultMessages.h"

#include "SDK/cpp/ApiErrors.h"

#include <cstring>

namespace kelo {
inline namespace cppapi {

namespace {
const char DEFAULT_TEXT_MESSAGE_SOURCE[] = "KeloDefaultTextMessage";
const int32_t NOT_TEXT = static_cast<int32_t>(0x86004E35u);

char* textMessageCopyOf(const char* text) {
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    return copy;
}
}  // namespace

DefaultTextMessage::DefaultTextMessage() = default;
DefaultTextMessage::DefaultTextMessage(const char* text) { setText(text); }
DefaultTextMessage::DefaultTextMessage(const std::string& text) { setText(text); }
DefaultTextMessage::~DefaultTextMessage() { delete[] text_; }

void DefaultTextMessage::setText(const char* text) {
    char* copy = text ? textMessageCopyOf(text) : nullptr;
    delete[] text_;
    text_ = copy;
}

void DefaultTextMessage::setText(const std::string& text) {
    if (std::strlen(text.c_str()) != text.length())
        raiseError(NOT_TEXT, "The string passed to DefaultTextMessage::setText() contains non-text characters.",
                   DEFAULT_TEXT_MESSAGE_SOURCE, __LINE__);
    setText(text.c_str());
}

const char* DefaultTextMessage::getText() const { return text_; }

void DefaultTextMessage::getText(std::string& out) const { out = text_ ? text_ : ""; }

void DefaultTextMessage::serialize(KeloSmartPtr<OutputStream>& stream) { stream->write(static_cast<const char*>(text_)); }

void DefaultTextMessage::deserialize(KeloSmartPtr<InputStream>& stream) {
    char* read = nullptr;
    stream->read(read);
    delete[] text_;
    text_ = read;
}

}  // namespace cppapi
}  // namespace kelo
