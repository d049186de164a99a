#include "SDK/base/streams/BaseInputStream.h"

#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/streams/StreamItemTypes.h"
#include "SDK/base/streams/WaitingStream.h"
#include "base/VorLogger.h"

#include <ace/Message_Block.h>

#include <optional>
#include <string>

namespace kelo {

namespace {
const char* const BASE_INPUT_STREAM_UNIT = BaseInputStream::SOURCE_NAME;

VOR_LOGGER_REF(baseInputStreamLogger, "api.base.BaseInputStream")

ACE_CString text(const std::string& value) { return ACE_CString(value.c_str()); }

WaitingStream<BaseInputStream> waitingInputStream;

// Logged, then raised with the catalogue text of the code or the inline text.
[[noreturn]] void fail(int32_t code, const vor::ArgList& arguments, const char* inlineText, long line) {
    raiseLogged(baseInputStreamLogger(), code, catalogueText(messageIdOf(code), arguments, inlineText), BASE_INPUT_STREAM_UNIT, line);
}

// The failures of the read steps, out of line and apart: building their
// texts made every step a large function, and a task's input and result
// each read a dozen items through them.
[[noreturn]] __attribute__((noinline, cold)) void failRead(const char* inlineText, long line) {
    fail(KELO_E_STREAM_READ, vor::ArgList(), inlineText, line);
}

[[noreturn]] __attribute__((noinline, cold)) void failEmpty(const char* tag, long line) {
    fail(KELO_E_STREAM_EMPTY, vor::ArgList{ACE_CString(tag)}, "cannot read from empty input stream", line);
}

[[noreturn]] __attribute__((noinline, cold)) void failNoMore(int32_t type, long line) {
    fail(KELO_E_STREAM_NO_MORE, vor::ArgList{text(itemTypeName(type))},
         "InputStream.checkIfCanReadMore - no more data available in stream", line);
}

[[noreturn]] __attribute__((noinline, cold)) void failTypeMismatch(int32_t expected, int32_t found, long line) {
    fail(KELO_E_STREAM_TYPE_MISMATCH, vor::ArgList{text(itemTypeName(expected)), text(itemTypeName(found))},
         "InputStream.data type mismatch", line);
}

inline void baseInputStreamCheck(bool read, const char* inlineText, long line) {
    if (__builtin_expect(!read, 0)) failRead(inlineText, line);
}
}  // namespace

// The trace of a step of a traced method, under the same logger: opened
// only when the method's own trace is, which spares every item read a
// look-up of the logger and its level for each step. Without a method it
// is a trace of its own.
class BaseInputStream::StepTrace {
public:
    StepTrace(const char* step, const ApiTraceScope* method, const void* object) {
        if (!method || method->active()) open(step, object);
    }

private:
    __attribute__((noinline)) void open(const char* step, const void* object) {
        scope_.emplace(step, baseInputStreamLogger(), object);
    }

    std::optional<ApiTraceScope> scope_;
};

// The steps every item read takes are inlined into the read: as calls they
// cost more than their checks.
#define BASE_INPUT_STREAM_STEP __attribute__((always_inline)) inline

BaseInputStream::BaseInputStream() = default;

BaseInputStream::~BaseInputStream() { freeCDR(); }

BaseInputStream* BaseInputStream::takeWaiting() { return waitingInputStream.take(); }

void BaseInputStream::destroy() {
    // Nothing of the last body stays while the stream waits.
    freeCDR();
    if (!waitingInputStream.offer(this)) delete this;
}

int32_t BaseInputStream::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IInputStream, static_cast<IInputStream*>(this)}}, BASE_INPUT_STREAM_UNIT);
}

void BaseInputStream::freeCDR(const ApiTraceScope* method) {
    StepTrace trace("BaseInputStream::freeCDR", method, this);
    reader_.reset();
    if (block_) block_->release();
    block_ = nullptr;
    haveStringLength_ = false;
}

void BaseInputStream::setMessageBlock(ACE_Message_Block* block) {
    ApiTraceScope trace("BaseInputStream::setMessageBlock", baseInputStreamLogger(), this);
    freeCDR(&trace);
    if (!block || block->length() == 0) return;
    block_ = block->duplicate();
    reader_.emplace(block_->rd_ptr(), block_->length());
    readHeader(trace);
}

void BaseInputStream::readHeader(const ApiTraceScope& method) {
    StepTrace trace("BaseInputStream::readHeader", &method, this);
    uint8_t order = 0;
    reader_->readOctet(order);
    reader_->setLittleEndian(order != 0);
}

BASE_INPUT_STREAM_STEP void BaseInputStream::internalCheckForValidCDR(const char* tag, const ApiTraceScope& method) {
    StepTrace trace("BaseInputStream::internalCheckForValidCDR", &method, this);
    if (!reader_) failEmpty(tag, __LINE__);
}

BASE_INPUT_STREAM_STEP void BaseInputStream::validateNextType(int32_t type, const ApiTraceScope& method) {
    StepTrace trace("BaseInputStream::validateNextType", &method, this);
    if (reader_->remaining() == 0) failNoMore(type, __LINE__);
    uint8_t found = 0;
    reader_->readOctet(found);
    if (found != type) failTypeMismatch(type, found, __LINE__);
}

uint32_t BaseInputStream::validateNextBytesSize(uint32_t size, const ApiTraceScope& method) {
    StepTrace trace("BaseInputStream::validateNextBytesSize", &method, this);
    uint32_t count = 0;
    baseInputStreamCheck(reader_->readUInt32(count), "InputStream.validateNextSize.read_ulong", __LINE__);
    if (count != size)
        fail(KELO_E_STREAM_SIZE_MISMATCH, vor::ArgList{text(std::to_string(size)), text(std::to_string(count))},
             "InputStream.data type mismatch", __LINE__);
    return count;
}

int32_t BaseInputStream::read(void* value, int32_t type, int32_t) {
    return runBoundary(BASE_INPUT_STREAM_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseInputStream::read", baseInputStreamLogger(), this);
        if (!value) raise(KELO_E_NULL_ARGUMENT, "value", BASE_INPUT_STREAM_UNIT, __LINE__);
        ikeloNormalizeType(type);
        internalCheckForValidCDR("read(...)", trace);
        const bool lengthBefore = haveStringLength_;
        haveStringLength_ = false;
        validateNextType(type, trace);
        haveStringLength_ = lengthBefore && type == KELO_STRING_CHARS;
        readValue(value, type);
        return 0;
    });
}

BASE_INPUT_STREAM_STEP void BaseInputStream::readValue(void* value, int32_t type) {
    OffsetCdrReader& in = *reader_;
    switch (type) {
        case KELO_INT32:
            baseInputStreamCheck(in.readInt32(*static_cast<int32_t*>(value)), "InputStream.read.KELO_INT32.read_long", __LINE__);
            break;
        case KELO_UINT32:
            baseInputStreamCheck(in.readUInt32(*static_cast<uint32_t*>(value)), "InputStream.read.KELO_UINT32.read_ulong", __LINE__);
            break;
        case KELO_FLOAT:
            baseInputStreamCheck(in.readFloat(*static_cast<float*>(value)), "InputStream.read.KELO_FLOAT.read_float", __LINE__);
            break;
        case KELO_DOUBLE:
            baseInputStreamCheck(in.readDouble(*static_cast<double*>(value)), "InputStream.read.KELO_DOUBLE.read_double", __LINE__);
            break;
        case KELO_BOOL:
            baseInputStreamCheck(in.readOctet(*static_cast<uint8_t*>(value)), "InputStream.read.KELO_BOOL.read_octet", __LINE__);
            break;
        case KELO_CHAR:
            baseInputStreamCheck(in.readOctet(*static_cast<uint8_t*>(value)), "InputStream.read.KELO_CHAR.read_char", __LINE__);
            break;
        case KELO_INT64:
            baseInputStreamCheck(in.readInt64(*static_cast<int64_t*>(value)), "InputStream.read.KELO_INT64.read_longlong",
                  __LINE__);
            break;
        case KELO_STRING_LEN:
            baseInputStreamCheck(in.readUInt32(stringLength_), "InputStream.read.KELO_STRING_LEN.read_ulong", __LINE__);
            *static_cast<uint32_t*>(value) = stringLength_;
            haveStringLength_ = true;
            break;
        case KELO_STRING_CHARS:
            readCharacters(static_cast<char*>(value));
            break;
        case KELO_INT16:
            baseInputStreamCheck(in.readInt16(*static_cast<int16_t*>(value)), "InputStream.read.KELO_INT16.read_short", __LINE__);
            break;
        case KELO_UINT16:
            baseInputStreamCheck(in.readUInt16(*static_cast<uint16_t*>(value)), "InputStream.read.KELO_UINT16.read_ushort",
                  __LINE__);
            break;
        case KELO_UINT64:
            baseInputStreamCheck(in.readUInt64(*static_cast<uint64_t*>(value)), "InputStream.read.KELO_UINT64.read_ulonglong",
                  __LINE__);
            break;
        case KELO_BYTE_ARRAY_LEN:
            baseInputStreamCheck(in.readUInt32(*static_cast<uint32_t*>(value)), "InputStream.read.KELO_BYTE_ARRAY_LEN.read_ulong",
                  __LINE__);
            break;
        default:
            fail(KELO_E_STREAM_TYPE, vor::ArgList(), "InputStream.read(typed).type.invalid/unsupported", __LINE__);
    }
}

void BaseInputStream::readCharacters(char* buffer) {
    const bool sized = haveStringLength_;
    haveStringLength_ = false;
    uint32_t count = 0;
    baseInputStreamCheck(reader_->readUInt32(count), "InputStream.read.KELO_STRING_CHARS.length.read_ulong", __LINE__);
    // The caller sized its buffer from the length item before; a larger
    // count from a peer would run past it.
    if (!sized || count > stringLength_)
        fail(KELO_E_STREAM_SIZE_MISMATCH,
             vor::ArgList{text(std::to_string(sized ? stringLength_ : 0)), text(std::to_string(count))},
             "InputStream.read.KELO_STRING_CHARS.length.exceeds", __LINE__);
    baseInputStreamCheck(reader_->readOctets(buffer, count), "InputStream.read.KELO_STRING_CHARS.characters.read_octet_array",
          __LINE__);
}

int32_t BaseInputStream::readBytes(void* buffer, uint32_t size, int32_t) {
    return runBoundary(BASE_INPUT_STREAM_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseInputStream::readBytes", baseInputStreamLogger(), this);
        if (!buffer && size) raise(KELO_E_NULL_ARGUMENT, "buffer", BASE_INPUT_STREAM_UNIT, __LINE__);
        internalCheckForValidCDR("readBytes(...)", trace);
        haveStringLength_ = false;
        validateNextType(KELO_BYTES, trace);
        validateNextBytesSize(size, trace);
        baseInputStreamCheck(reader_->readOctets(buffer, size), "InputStream.readBytes", __LINE__);
        return 0;
    });
}

int32_t BaseInputStream::reset() {
    return runBoundary(BASE_INPUT_STREAM_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseInputStream::reset", baseInputStreamLogger(), this);
        // A stream never loaded has nothing to rewind to and stays empty.
        if (!block_) return 0;
        ACE_Message_Block* again = block_->duplicate();
        try {
            setMessageBlock(again);
        } catch (...) {
            freeCDR();
        }
        again->release();
        return 0;
    });
}

int32_t BaseInputStream::getSize(uint32_t* size) {
    return runBoundary(BASE_INPUT_STREAM_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseInputStream::getSize", baseInputStreamLogger(), this);
        if (!size) {
            reportAssertion(false, "getSize[KELO_NULL_PTR != size]", BASE_INPUT_STREAM_UNIT, __LINE__);
            throw KELO_E_NULL_ARGUMENT;
        }
        *size = reader_ ? static_cast<uint32_t>(reader_->remaining()) : 0;
        return 0;
    });
}

}  // namespace kelo
