#ifndef SDK_BASE_BASEINPUTSTREAM_H
#define SDK_BASE_BASEINPUTSTREAM_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/public/IDataStreams.h"
#include "SDK/base/streams/OffsetCdrReader.h"

#include <cstdint>
#include <optional>

class ACE_Message_Block;

namespace kelo {

class ApiTraceScope;

// An input stream, made through CreateInstance<BaseInputStream>; it answers
// for IObjectUnknown and IInputStream. It reads a body in place over the
// block it holds (counted, never copied), in the byte order its first octet
// names, aligning by offset within the body. Empty until setMessageBlock.
// Used by one thread at a time. The release of its last reference empties
// it and keeps it to be handed out again by takeWaiting.
class BaseInputStream : public BaseObjectRoot, public IInputStream {
public:
    static constexpr const char* SOURCE_NAME = "KeloBaseInputStream";

    BaseInputStream();
    int32_t QueryInterface(const char* iid, void** out) override;

    int32_t read(void* value, int32_t type, int32_t reserved) override;
    int32_t readBytes(void* buffer, uint32_t size, int32_t reserved) override;
    int32_t reset() override;
    int32_t getSize(uint32_t* size) override;

    // Reads the readable octets of this block alone (not its continuation),
    // taking a reference of its own; a null or empty block leaves the
    // stream empty. Raises its failures.
    void setMessageBlock(ACE_Message_Block* block);

    // An emptied stream kept for reuse, counted once for the caller, or
    // null when none waits.
    static BaseInputStream* takeWaiting();

protected:
    ~BaseInputStream() override;
    void destroy() override;

private:
    class StepTrace;
    // Lets the body go; a step of the method's trace when one is given.
    void freeCDR(const ApiTraceScope* method = nullptr);
    // Steps of setMessageBlock, read and readBytes, traced as steps of the method's trace.
    void readHeader(const ApiTraceScope& method);
    void internalCheckForValidCDR(const char* tag, const ApiTraceScope& method);
    void validateNextType(int32_t type, const ApiTraceScope& method);
    uint32_t validateNextBytesSize(uint32_t size, const ApiTraceScope& method);
    void readValue(void* value, int32_t type);
    void readCharacters(char* buffer);

    ACE_Message_Block* block_ = nullptr;
    // Made afresh over each block set, in place: a stream is made for every task input.
    std::optional<OffsetCdrReader> reader_;
    // The length of a string item read just before; a characters item may
    // not hold more octets than the caller's buffer sized from it.
    bool haveStringLength_ = false;
    uint32_t stringLength_ = 0;
};

}  // namespace kelo

#endif
