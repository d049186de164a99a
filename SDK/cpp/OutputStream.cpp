#include "SDK/cpp/ApiErrors.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/cpp/Streams.h"

#include <cstdint>
#include <cstring>

namespace kelo {
inline namespace cppapi {

namespace {
const char OUTPUT_STREAM_SOURCE[] = "KeloOutputStream";
const int32_t OUT_OF_RANGE = static_cast<int32_t>(0x86004E7Eu);
const char OUT_OF_RANGE_TEXT[] = "Parameter out of range: a long travels as a 32-bit item; write a long long instead.";
}  // namespace

OutputStream::OutputStream(IOutputStream* stream) : stream_(stream) {}
OutputStream::~OutputStream() = default;

void OutputStream::put(const void* value, int32_t type, int line) {
    checked(stream_->write(value, type, 0), OUTPUT_STREAM_SOURCE, line);
}

void OutputStream::write(const std::string& text) { write(text.c_str()); }

void OutputStream::write(const char* text) {
    const int32_t nullLength = __constNullLength();
    const int32_t length = text ? static_cast<int32_t>(std::strlen(text)) : nullLength;
    put(&length, 11, __LINE__);
    if (length != nullLength && length != 0) put(text, 12, __LINE__);
}

void OutputStream::write(char value) { put(&value, 8, __LINE__); }
void OutputStream::write(bool value) {
    const uint8_t octet = value ? 1 : 0;
    put(&octet, 7, __LINE__);
}
void OutputStream::write(double value) { put(&value, 6, __LINE__); }
void OutputStream::write(float value) { put(&value, 5, __LINE__); }
void OutputStream::write(unsigned long long value) {
    const uint64_t item = value;
    put(&item, 15, __LINE__);
}
void OutputStream::write(long long value) {
    const int64_t item = value;
    put(&item, 9, __LINE__);
}
// long and unsigned long travel as the 32-bit items every peer reads for
// them; a value that does not fit is refused rather than cut.
void OutputStream::write(unsigned long value) {
    if (value > UINT32_MAX) raiseError(OUT_OF_RANGE, OUT_OF_RANGE_TEXT, OUTPUT_STREAM_SOURCE, __LINE__);
    const uint32_t item = static_cast<uint32_t>(value);
    put(&item, 2, __LINE__);
}
void OutputStream::write(long value) {
    if (value < INT32_MIN || value > INT32_MAX) raiseError(OUT_OF_RANGE, OUT_OF_RANGE_TEXT, OUTPUT_STREAM_SOURCE, __LINE__);
    const int32_t item = static_cast<int32_t>(value);
    put(&item, 1, __LINE__);
}
void OutputStream::write(unsigned int value) {
    const uint32_t item = value;
    put(&item, 2, __LINE__);
}
void OutputStream::write(int value) {
    const int32_t item = value;
    put(&item, 1, __LINE__);
}
void OutputStream::write(unsigned short value) {
    const uint16_t item = value;
    put(&item, 14, __LINE__);
}
void OutputStream::write(short value) {
    const int16_t item = value;
    put(&item, 13, __LINE__);
}

void OutputStream::writeBytes(const void* data, uint32_t length) {
    checked(stream_->writeBytes(data, length, 0), OUTPUT_STREAM_SOURCE, __LINE__);
}

void OutputStream::writeByteArray(const ByteArray& array) {
    const int32_t nullLength = __constNullLength();
    const int32_t length = array.data ? array.length : nullLength;
    put(&length, 16, __LINE__);
    if (length != nullLength && length != 0)
        writeBytes(array.data + array.offset, static_cast<uint32_t>(length));
}

}  // namespace cppapi
}  // namespace kelo
