#include "SDK/cpp/ApiErrors.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/cpp/Streams.h"

#include <memory>
#include <new>

namespace kelo {
inline namespace cppapi {

namespace {
const char INPUT_STREAM_SOURCE[] = "KeloInputStream";
const int32_t STREAM_READ = static_cast<int32_t>(0x86004E47u);
const int32_t NO_MEMORY = static_cast<int32_t>(0x86004E3Eu);
}  // namespace

InputStream::InputStream(IInputStream* stream) : stream_(stream) {}
InputStream::~InputStream() = default;

void InputStream::get(void* value, int32_t type, int line) { checked(stream_->read(value, type, 0), INPUT_STREAM_SOURCE, line); }

// The length comes from a peer's body: a length larger than the octets that
// are left cannot be honest, and is refused before any allocation.
int32_t InputStream::readLength(int32_t type, int line) {
    int32_t length = 0;
    get(&length, type, line);
    if (length == __constNullLength()) return length;
    if (length < 0) raiseError(STREAM_READ, "The length read from the stream exceeds the data left in it.", INPUT_STREAM_SOURCE, line);
    requireLeft(static_cast<uint32_t>(length));
    return length;
}

void InputStream::requireLeft(uint32_t length) {
    uint32_t left = 0;
    checked(stream_->getSize(&left), INPUT_STREAM_SOURCE, __LINE__);
    if (length > left)
        raiseError(STREAM_READ, "The length read from the stream exceeds the data left in it.", INPUT_STREAM_SOURCE, __LINE__);
}

void InputStream::read(std::string& text) {
    char* read = nullptr;
    this->read(read);
    std::unique_ptr<char[]> owned(read);
    text = read ? read : "";
}

void InputStream::read(char*& text) {
    text = nullptr;
    const int32_t length = readLength(11, __LINE__);
    if (length == __constNullLength()) return;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
    if (!buffer) raiseError(NO_MEMORY, "Not enough memory to allocate string.", INPUT_STREAM_SOURCE, __LINE__);
    if (length != 0) get(buffer.get(), 12, __LINE__);
    buffer[length] = '\0';
    text = buffer.release();
}

void InputStream::read(char& value) { get(&value, 8, __LINE__); }
void InputStream::read(bool& value) {
    uint8_t octet = 0;
    get(&octet, 7, __LINE__);
    value = octet != 0;
}
void InputStream::read(double& value) { get(&value, 6, __LINE__); }
void InputStream::read(float& value) { get(&value, 5, __LINE__); }
void InputStream::read(unsigned long long& value) {
    uint64_t item = 0;
    get(&item, 15, __LINE__);
    value = item;
}
void InputStream::read(long long& value) {
    int64_t item = 0;
    get(&item, 9, __LINE__);
    value = item;
}
void InputStream::read(unsigned long& value) {
    uint32_t item = 0;
    get(&item, 2, __LINE__);
    value = item;
}
void InputStream::read(long& value) {
    int32_t item = 0;
    get(&item, 1, __LINE__);
    value = item;
}
void InputStream::read(unsigned int& value) {
    uint32_t item = 0;
    get(&item, 2, __LINE__);
    value = item;
}
void InputStream::read(int& value) {
    int32_t item = 0;
    get(&item, 1, __LINE__);
    value = item;
}
void InputStream::read(unsigned short& value) {
    uint16_t item = 0;
    get(&item, 14, __LINE__);
    value = item;
}
void InputStream::read(short& value) {
    int16_t item = 0;
    get(&item, 13, __LINE__);
    value = item;
}

void InputStream::readBytes(void* buffer, uint32_t length) {
    checked(stream_->readBytes(buffer, length, 0), INPUT_STREAM_SOURCE, __LINE__);
}

void InputStream::readByteArray(ByteArray& array) {
    array = ByteArray();
    const int32_t length = readLength(16, __LINE__);
    if (length == __constNullLength() || length == 0) return;
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(length)]);
    if (!buffer) raiseError(NO_MEMORY, "Not enough memory to allocate byte array.", INPUT_STREAM_SOURCE, __LINE__);
    readBytes(buffer.get(), static_cast<uint32_t>(length));
    array.data = buffer.release();
    array.length = length;
}

}  // namespace cppapi
}  // namespace kelo
