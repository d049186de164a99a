#ifndef SDK_CPP_STREAMS_H
#define SDK_CPP_STREAMS_H

#include "IDataStreams.h"
#include "KeloInterfaceSmartPtr.h"
#include "KeloReferable.h"
#include "KeloSmartPtr.h"

#include <cstdint>
#include <string>

namespace kelo {
inline namespace cppapi {

// A byte array of a stream: length octets from data + offset. A read array
// is allocated with new[] (offset 0); the caller frees data with delete[].
struct ByteArray {
    char* data = nullptr;
    int32_t offset = 0;
    int32_t length = 0;
};

// Writes the items of a message body, one typed item per call. long and
// unsigned long travel as the 32-bit items (types 1 and 2) that other peers
// read for them; a value outside the 32-bit range throws (0x86004E7E) rather
// than being cut: write a long long for 64 bits (types 9 and 15). Failures
// throw KeloException.
class OutputStream : public KeloReferable {
public:
    explicit OutputStream(IOutputStream* stream);
    virtual ~OutputStream();

    // A text: its length item (11), -1 for null, then its characters (12)
    // unless it is null or empty.
    virtual void write(const std::string& text);
    virtual void write(const char* text);
    virtual void write(char value);
    virtual void write(bool value);
    virtual void write(double value);
    virtual void write(float value);
    virtual void write(unsigned long long value);
    virtual void write(long long value);
    virtual void write(unsigned long value);
    virtual void write(long value);
    virtual void write(unsigned int value);
    virtual void write(int value);
    virtual void write(unsigned short value);
    virtual void write(short value);
    // One bytes item (10) of the octets.
    virtual void writeBytes(const void* data, uint32_t length);
    // The length item (16), -1 for a null data pointer, then, unless the
    // length is 0 or -1, one bytes item of the octets from data + offset.
    virtual void writeByteArray(const ByteArray& array);

    IOutputStream* getStream() const { return stream_.get(); }

private:
    void put(const void* value, int32_t type, int line);

    InterfaceSmartPtr<IOutputStream> stream_;
};

// Reads the items of a message body in the order they were written; each
// read checks the item's type. Failures throw KeloException.
class InputStream : public KeloReferable {
public:
    explicit InputStream(IInputStream* stream);
    virtual ~InputStream();

    virtual void read(std::string& text);
    // A null text stays null; otherwise a new[] text the caller frees with delete[].
    virtual void read(char*& text);
    virtual void read(char& value);
    virtual void read(bool& value);
    virtual void read(double& value);
    virtual void read(float& value);
    virtual void read(unsigned long long& value);
    virtual void read(long long& value);
    virtual void read(unsigned long& value);
    virtual void read(long& value);
    virtual void read(unsigned int& value);
    virtual void read(int& value);
    virtual void read(unsigned short& value);
    virtual void read(short& value);
    // One bytes item of exactly length octets into the buffer.
    virtual void readBytes(void* buffer, uint32_t length);
    // A null or empty array gives data null and length 0.
    virtual void readByteArray(ByteArray& array);
    // Throws 0x86004E47 when fewer than length octets are left: a length
    // read from a peer's body is checked before anything is allocated for it.
    void requireLeft(uint32_t length);

    IInputStream* getStream() const { return stream_.get(); }

private:
    void get(void* value, int32_t type, int line);
    // The length item of a text or byte array, checked against the octets
    // left before anything is allocated for it; -1 for null.
    int32_t readLength(int32_t type, int line);

    InterfaceSmartPtr<IInputStream> stream_;
};

// The stream pointers a message's serialize and deserialize take.
typedef KeloSmartPtr<OutputStream> OutputStreamPtr;
typedef KeloSmartPtr<InputStream> InputStreamPtr;

}  // namespace cppapi
}  // namespace kelo

#endif
