#include "SDK/base/streams/BaseOutputStream.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/streams/StreamItemTypes.h"
#include "SDK/base/streams/WaitingStream.h"
#include "common/memory/ZeroFilledAllocator.h"
#include "common/wire/CdrWrites.h"
#include "base/VorLogger.h"

#include <ace/CDR_Stream.h>

#include <climits>
#include <cstring>

namespace kelo {

namespace {
const char* const BASE_OUTPUT_STREAM_UNIT = BaseOutputStream::SOURCE_NAME;

VOR_LOGGER_REF(baseOutputStreamLogger, "api.base.BaseOutputStream")

// A failed append: the writer could not obtain memory.
void baseOutputStreamCheck(bool written, const char* text, long line) {
    if (!written) raise(KELO_E_STREAM_WRITE, text, BASE_OUTPUT_STREAM_UNIT, line);
}

template <class T>
const T& valueAt(const void* value) {
    return *static_cast<const T*>(value);
}

WaitingStream<BaseOutputStream> waitingOutputStream;

// The largest body a stream keeps room for in its first block, so that a
// stream waiting for reuse holds at most this much.
constexpr size_t GATHERED_BODY_LIMIT = 64 * 1024;
}  // namespace

BaseOutputStream::BaseOutputStream() { startEmpty(0); }

BaseOutputStream::~BaseOutputStream() = default;

BaseOutputStream* BaseOutputStream::takeWaiting() { return waitingOutputStream.take(); }

void BaseOutputStream::destroy() {
    // A body someone still holds (a task input on its way) stays theirs: the
    // stream is kept all the same, over a new first block with room for a
    // body of the same size, so that the next input neither makes a stream
    // nor grows one.
    if (!emptyInPlace()) startEmptyFor(writer_->total_length());
    if (!waitingOutputStream.offer(this)) delete this;
}

int32_t BaseOutputStream::QueryInterface(const char* iid, void** out) {
    return answerQuery(iid, out, {{IID_IOutputStream, static_cast<IOutputStream*>(this)}}, BASE_OUTPUT_STREAM_UNIT);
}

void BaseOutputStream::startEmpty(size_t room) {
    // The stream's blocks are made for every task input and often let go of
    // on another thread (once the input is sent): all three kinds are recycled.
    writer_.emplace(room, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, ZeroFilledAllocator::instance(),
                    RecyclingAllocator::instance(), RecyclingAllocator::instance(), ACE_DEFAULT_CDR_MEMCPY_TRADEOFF, 1, 2);
    headerWritten_ = false;
}

void BaseOutputStream::startBody() {
    baseOutputStreamCheck(cdrwrites::writeOctet(*writer_, 1), "outputStream.write.header", __LINE__);
    headerWritten_ = true;
}

int32_t BaseOutputStream::write(const void* value, int32_t type, int32_t) {
    return runBoundary(BASE_OUTPUT_STREAM_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseOutputStream::write", baseOutputStreamLogger(), this);
        if (!value) raise(KELO_E_NULL_ARGUMENT, "value", BASE_OUTPUT_STREAM_UNIT, __LINE__);
        ikeloNormalizeType(type);
        writeHeader();
        baseOutputStreamCheck(cdrwrites::writeOctet(*writer_, static_cast<ACE_CDR::Octet>(type)),
                              "outputStream.write.write_octet(type)", __LINE__);
        ACE_OutputCDR& out = *writer_;
        switch (type) {
            case KELO_INT32:
                baseOutputStreamCheck(cdrwrites::writeNumber(out, valueAt<int32_t>(value)),
                                      "outputStream.write.KELO_INT32.write_long", __LINE__);
                break;
            case KELO_UINT32:
                baseOutputStreamCheck(cdrwrites::writeNumber(out, valueAt<uint32_t>(value)), "outputStream.write.KELO_UINT32.write_ulong",
                      __LINE__);
                break;
            case KELO_FLOAT:
                baseOutputStreamCheck(cdrwrites::writeNumber(out, valueAt<float>(value)), "outputStream.write.write_float", __LINE__);
                break;
            case KELO_DOUBLE:
                baseOutputStreamCheck(cdrwrites::writeNumber(out, valueAt<double>(value)), "outputStream.write.write_double", __LINE__);
                break;
            // The caller's octet goes unchanged: ACE's boolean writer would turn any nonzero into 1.
            case KELO_BOOL:
                baseOutputStreamCheck(cdrwrites::writeOctet(out, valueAt<uint8_t>(value)), "outputStream.write.write_bool", __LINE__);
                break;
            case KELO_CHAR:
                baseOutputStreamCheck(cdrwrites::writeOctet(out, valueAt<uint8_t>(value)), "outputStream.write.write_char", __LINE__);
                break;
            case KELO_INT64:
                baseOutputStreamCheck(cdrwrites::writeNumber(out, valueAt<int64_t>(value)), "outputStream.write.KELO_INT64.write_longlong",
                      __LINE__);
                break;
            case KELO_STRING_LEN:
                baseOutputStreamCheck(cdrwrites::writeNumber(out, valueAt<uint32_t>(value)),
                                      "outputStream.write.KELO_STRING_LEN.write_ulong", __LINE__);
                break;
            case KELO_STRING_CHARS: {
                const char* text = static_cast<const char*>(value);
                const size_t count = std::strlen(text);
                baseOutputStreamCheck(cdrwrites::writeCountedOctets(out, text, count), "outputStream.write.KELO_STRING_CHARS",
                                      __LINE__);
                break;
            }
            case KELO_INT16:
                baseOutputStreamCheck(cdrwrites::writeNumber(out, valueAt<int16_t>(value)),
                                      "outputStream.write.KELO_INT16.write_short", __LINE__);
                break;
            case KELO_UINT16:
                baseOutputStreamCheck(cdrwrites::writeNumber(out, valueAt<uint16_t>(value)), "outputStream.write.KELO_UINT16.write_ushort",
                      __LINE__);
                break;
            case KELO_UINT64:
                baseOutputStreamCheck(cdrwrites::writeNumber(out, valueAt<uint64_t>(value)), "outputStream.write.KELO_UINT64.write_ulonglong",
                      __LINE__);
                break;
            case KELO_BYTE_ARRAY_LEN:
                baseOutputStreamCheck(cdrwrites::writeNumber(out, valueAt<uint32_t>(value)),
                      "outputStream.write.KELO_BYTE_ARRAY_LEN.write_ulong", __LINE__);
                break;
            default:
                raiseLogged(baseOutputStreamLogger(), KELO_E_STREAM_WRITE_TYPE,
                            catalogueText(messageIdOf(KELO_E_STREAM_WRITE_TYPE),
                                          vor::ArgList{ACE_CString(std::to_string(type).c_str())},
                                          "outputStream.write.type.invalid/unsupported"),
                            BASE_OUTPUT_STREAM_UNIT, __LINE__);
        }
        return 0;
    });
}

int32_t BaseOutputStream::writeBytes(const void* data, uint32_t size, int32_t) {
    return runBoundary(BASE_OUTPUT_STREAM_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseOutputStream::writeBytes", baseOutputStreamLogger(), this);
        if (!data && size) raise(KELO_E_NULL_ARGUMENT, "data", BASE_OUTPUT_STREAM_UNIT, __LINE__);
        // Readers take a byte item's length as a signed 32-bit count: a
        // larger array is refused before anything is written.
        if (size > static_cast<uint32_t>(INT32_MAX))
            raise(KELO_E_OUT_OF_RANGE,
                  catalogueText(messageIdOf(KELO_E_OUT_OF_RANGE), vor::ArgList{"writeBytes", "size"},
                                "Parameter out of range")
                      .c_str(),
                  BASE_OUTPUT_STREAM_UNIT, __LINE__);
        writeHeader();
        baseOutputStreamCheck(cdrwrites::writeOctet(*writer_, KELO_BYTES), "outputStream.writeBytes.type", __LINE__);
        baseOutputStreamCheck(cdrwrites::writeNumber<ACE_CDR::ULong>(*writer_, size), "outputStream.writeBytes.length", __LINE__);
        // What the current block has left takes the head of the array: ACE
        // grows by a block of at least twice the whole array, which the
        // recycling header then takes into the size class above (a 1 kB
        // input took a 4 kB block beside its first one).
        const auto* bytes = static_cast<const ACE_CDR::Octet*>(data);
        const size_t room = writer_->current()->space();
        const uint32_t head = size > room ? static_cast<uint32_t>(room) : 0;
        if (head != 0)
            baseOutputStreamCheck(cdrwrites::writeOctets(*writer_, bytes, head), "OutputStream.writeBytes.data", __LINE__);
        baseOutputStreamCheck(cdrwrites::writeOctets(*writer_, bytes + head, size - head), "OutputStream.writeBytes.data",
                              __LINE__);
        return 0;
    });
}

void BaseOutputStream::startEmptyFor(size_t previous) {
    // Room for what the stream held before, up to the bound a waiting stream
    // may hold; ACE's default for a larger one.
    startEmpty(previous <= GATHERED_BODY_LIMIT ? previous : 0);
}

bool BaseOutputStream::emptyInPlace() {
    const ACE_Message_Block* first = writer_->begin();
    // Someone holds the body: ACE's reset would write the next body over its octets.
    if (first->data_block()->reference_count() > 1) return false;
    // A body that outgrew the first block, up to a bound, is gathered into
    // it: the next body of its size then needs no block beside it, where
    // ACE's reset would let the grown blocks go for it to make again.
    if (first->cont() && writer_->total_length() <= GATHERED_BODY_LIMIT) writer_->consolidate();
    // Only the octets written before can be other than zero: the buffer
    // allocator gives zero-filled blocks.
    const size_t written = static_cast<size_t>(first->wr_ptr() - first->base());
    writer_->reset();
    // The first block is written again: its old octets must not show
    // through as padding.
    std::memset(first->base(), 0, written);
    headerWritten_ = false;
    return true;
}

int32_t BaseOutputStream::reset() {
    return runBoundary(BASE_OUTPUT_STREAM_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseOutputStream::reset", baseOutputStreamLogger(), this);
        // A held body keeps its blocks; the next body gets blocks of its own.
        if (!emptyInPlace()) startEmptyFor(writer_->total_length());
        return 0;
    });
}

int32_t BaseOutputStream::getSize(uint32_t* size) {
    return runBoundary(BASE_OUTPUT_STREAM_UNIT, __LINE__, [&]() -> int32_t {
        ApiTraceScope trace("BaseOutputStream::getSize", baseOutputStreamLogger(), this);
        reportAssertion(size != nullptr, "getSize[KELO_NULL_PTR != size]", BASE_OUTPUT_STREAM_UNIT, __LINE__);
        if (!size) throw KELO_E_NULL_ARGUMENT;
        *size = static_cast<uint32_t>(writer_->total_length());
        return 0;
    });
}

ACE_Message_Block* BaseOutputStream::getMessageBlock() {
    ApiTraceScope trace("BaseOutputStream::getMessageBlock", baseOutputStreamLogger(), this);
    return const_cast<ACE_Message_Block*>(writer_->begin());
}

}  // namespace kelo
