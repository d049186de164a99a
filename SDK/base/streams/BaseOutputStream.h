#ifndef SDK_BASE_BASEOUTPUTSTREAM_H
#define SDK_BASE_BASEOUTPUTSTREAM_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/public/IDataStreams.h"

#include <ace/CDR_Stream.h>

#include <optional>

class ACE_Message_Block;

namespace kelo {

// An output stream, made through CreateInstance<BaseOutputStream>; it answers
// for IObjectUnknown and IOutputStream. Items go little-endian into a CDR
// writer (GIOP 1.2) whose chain of blocks is the body; the first write after
// construction or reset puts the byte-order octet 1 in front. Padding octets
// are zero, so equal bodies are equal octets. Used by one thread at a time.
// The release of its last reference empties it (over a new first block when
// its body is still held) and keeps it to be handed out again by takeWaiting.
class BaseOutputStream : public BaseObjectRoot, public IOutputStream {
public:
    static constexpr const char* SOURCE_NAME = "KeloBaseOutputStream";

    BaseOutputStream();
    int32_t QueryInterface(const char* iid, void** out) override;

    int32_t write(const void* value, int32_t type, int32_t reserved) override;
    int32_t writeBytes(const void* data, uint32_t size, int32_t reserved) override;
    int32_t reset() override;
    int32_t getSize(uint32_t* size) override;

    // The first block of the body's chain, still the stream's. A holder that
    // keeps the body takes a duplicate; its octets then stay as they are
    // whatever the stream writes or resets later.
    ACE_Message_Block* getMessageBlock();

    // An emptied stream kept for reuse, counted once for the caller, or
    // null when none waits.
    static BaseOutputStream* takeWaiting();

protected:
    ~BaseOutputStream() override;
    void destroy() override;

private:
    // Checked inline: every item written comes through it.
    void writeHeader() {
        if (!headerWritten_) startBody();
    }
    // Writes the byte-order octet that starts a body.
    void startBody();
    // An empty writer whose first block has room for that many octets (0:
    // ACE's default size).
    void startEmpty(size_t room);
    // The same for a stream whose previous body was that long.
    void startEmptyFor(size_t previous);
    // Empties the writer over its own first block; false, changing nothing,
    // while someone else holds that block.
    bool emptyInPlace();

    // In place: a stream is made for every task input.
    std::optional<ACE_OutputCDR> writer_;
    bool headerWritten_ = false;
};

}  // namespace kelo

#endif
