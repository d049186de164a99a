#ifndef SDK_CPP_DEFAULTMESSAGES_H
#define SDK_CPP_DEFAULTMESSAGES_H

#include "Message.h"

#include <string>

// Ready-made messages for clients that need no message class of their own.
// Each owns what it allocated and frees it when it goes; none is copyable
// (a copy would free the same buffer twice). Failures throw KeloException.
namespace kelo {
inline namespace cppapi {

// One text item (a message without text writes the null length -1).
class DefaultTextMessage : public Message {
public:
    DefaultTextMessage();
    explicit DefaultTextMessage(const char* text);
    explicit DefaultTextMessage(const std::string& text);
    DefaultTextMessage(const DefaultTextMessage&) = delete;
    DefaultTextMessage& operator=(const DefaultTextMessage&) = delete;
    ~DefaultTextMessage() override;

    // Keeps a copy of the text; null leaves the message without text.
    void setText(const char* text);
    // Refuses a string holding a zero byte (0x86004E35); the old text stays.
    void setText(const std::string& text);
    // The text, null when there is none.
    const char* getText() const;
    // The text, "" when there is none.
    void getText(std::string& out) const;

    void serialize(KeloSmartPtr<OutputStream>& stream) override;
    void deserialize(KeloSmartPtr<InputStream>& stream) override;
    using Message::deserialize;
    using Message::serialize;

private:
    char* text_ = nullptr;
};

// Bytes held by a message: owned (allocated here, freed here) or the
// caller's buffer (the caller keeps it alive and frees it).
class HeldBytes {
public:
    HeldBytes() = default;
    HeldBytes(const HeldBytes&) = delete;
    HeldBytes& operator=(const HeldBytes&) = delete;
    ~HeldBytes() { clear(); }

    // Empties, then holds a copy (copy) or the caller's pointer; null data stays empty.
    void set(const void* data, unsigned int length, bool copy);
    // Takes over a buffer allocated with new[].
    void adopt(char* data, unsigned int length);
    void clear();
    char* data() const { return data_; }
    unsigned int length() const { return length_; }

private:
    char* data_ = nullptr;
    unsigned int length_ = 0;
    bool owned_ = false;
};

// A length item (type 2), then, unless the length is 0, one bytes item.
class DefaultBinaryMessage : public Message {
public:
    DefaultBinaryMessage();
    DefaultBinaryMessage(const void* data, unsigned int length, bool copy);
    ~DefaultBinaryMessage() override;

    void setData(const void* data, unsigned int length, bool copy);
    const char* getData(unsigned int& length) const;

    void serialize(KeloSmartPtr<OutputStream>& stream) override;
    void deserialize(KeloSmartPtr<InputStream>& stream) override;
    using Message::deserialize;
    using Message::serialize;

private:
    HeldBytes bytes_;
};

// One byte array (a length item of type 16, -1 for null data, then the bytes).
class DefaultByteArrayMessage : public Message {
public:
    DefaultByteArrayMessage();
    DefaultByteArrayMessage(const void* data, unsigned int length, bool copy);
    ~DefaultByteArrayMessage() override;

    void setData(const void* data, unsigned int length, bool copy);
    // Null and 0 when empty; with copy a new[] copy the caller frees with
    // delete[], else the message's own bytes.
    void getData(void*& data, unsigned int& length, bool copy) const;

    void serialize(KeloSmartPtr<OutputStream>& stream) override;
    void deserialize(KeloSmartPtr<InputStream>& stream) override;
    using Message::deserialize;
    using Message::serialize;

private:
    HeldBytes bytes_;
};

}  // namespace cppapi
}  // namespace kelo

#endif
