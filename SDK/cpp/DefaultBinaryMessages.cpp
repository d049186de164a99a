#include "SDK/cpp/DefaultMessages.h"

#include <cstring>
#include <memory>

namespace kelo {
inline namespace cppapi {

void HeldBytes::set(const void* data, unsigned int length, bool copy) {
    clear();
    if (!data) return;
    if (!copy) {
        data_ = static_cast<char*>(const_cast<void*>(data));
        length_ = length;
        return;
    }
    char* owned = new char[length];
    if (length) std::memcpy(owned, data, length);
    adopt(owned, length);
}

void HeldBytes::adopt(char* data, unsigned int length) {
    clear();
    data_ = data;
    length_ = length;
    owned_ = data != nullptr;
}

void HeldBytes::clear() {
    if (owned_) delete[] data_;
    data_ = nullptr;
    length_ = 0;
    owned_ = false;
}

DefaultBinaryMessage::DefaultBinaryMessage() = default;
DefaultBinaryMessage::DefaultBinaryMessage(const void* data, unsigned int length, bool copy) {
    setData(data, length, copy);
}
DefaultBinaryMessage::~DefaultBinaryMessage() = default;

void DefaultBinaryMessage::setData(const void* data, unsigned int length, bool copy) { bytes_.set(data, length, copy); }

const char* DefaultBinaryMessage::getData(unsigned int& length) const {
    length = bytes_.length();
    return bytes_.data();
}

// The bytes travel as one bytes item (type 10), as every raw byte write of
// the streams does.
void DefaultBinaryMessage::serialize(KeloSmartPtr<OutputStream>& stream) {
    const unsigned int length = bytes_.data() ? bytes_.length() : 0;
    stream->write(length);
    if (length != 0) stream->writeBytes(bytes_.data(), length);
}

// The length comes from a peer's body: one larger than the octets left is
// refused before the buffer is allocated.
void DefaultBinaryMessage::deserialize(KeloSmartPtr<InputStream>& stream) {
    unsigned int length = 0;
    stream->read(length);
    stream->requireLeft(length);
    std::unique_ptr<char[]> buffer(new char[length]);
    if (length != 0) stream->readBytes(buffer.get(), length);
    bytes_.adopt(buffer.release(), length);
}

DefaultByteArrayMessage::DefaultByteArrayMessage() = default;
DefaultByteArrayMessage::DefaultByteArrayMessage(const void* data, unsigned int length, bool copy) {
    setData(data, length, copy);
}
DefaultByteArrayMessage::~DefaultByteArrayMessage() = default;

void DefaultByteArrayMessage::setData(const void* data, unsigned int length, bool copy) {
    bytes_.set(data, length, copy);
}

void DefaultByteArrayMessage::getData(void*& data, unsigned int& length, bool copy) const {
    data = nullptr;
    length = 0;
    if (!bytes_.data()) return;
    length = bytes_.length();
    if (!copy) {
        data = bytes_.data();
        return;
    }
    char* duplicate = new char[length];
    if (length) std::memcpy(duplicate, bytes_.data(), length);
    data = duplicate;
}

void DefaultByteArrayMessage::serialize(KeloSmartPtr<OutputStream>& stream) {
    ByteArray array;
    array.data = bytes_.data();
    array.length = static_cast<int32_t>(bytes_.length());
    stream->writeByteArray(array);
}

void DefaultByteArrayMessage::deserialize(KeloSmartPtr<InputStream>& stream) {
    ByteArray array;
    stream->readByteArray(array);
    bytes_.adopt(array.data, static_cast<unsigned int>(array.length));
}

}  // namespace cppapi
}  // namespace kelo
