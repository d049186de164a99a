#include "interfaces/instance/SiBodyReader.h"

#include "base/VorErrorInfo.h"
#include "common/memory/CombinedDataBlock.h"
#include "common/wire/CdrInput.h"

#include <ace/Message_Block.h>

#include <cstring>
#include <new>

namespace si {

BodyReader::BodyReader(const ACE_Message_Block& body)
    : octets_(body.rd_ptr()), length_(body.length()), shared_(body.data_block()) {}

const char* BodyReader::counted(uint64_t count, size_t elementSize) {
    const uint64_t left = length_ - at_;
    if (count > left / elementSize || count > vor::maxFrameSize() / elementSize) {
        malformed_ = true;
        return nullptr;
    }
    return octets_ + at_;
}

bool BodyReader::readText(std::string& value) {
    uint32_t count = 0;
    if (!readULong(count)) return false;
    value.clear();
    // The count 0 reads as the empty text.
    const char* characters = count ? counted(count) : "";
    if (!characters) return false;
    // The count includes the terminating zero, which must be there; the
    // text ends at its first zero.
    if (count && characters[count - 1] != '\0') {
        malformed_ = true;
        return false;
    }
    if (count) value.assign(characters, std::strlen(characters));
    at_ += count;
    return true;
}

bool BodyReader::readOctets(ACE_Message_Block*& block) {
    uint32_t count = 0;
    if (!readULong(count)) return false;
    if (count == 0) return true;
    const char* octets = counted(count);
    if (!octets) return false;
    // The octets often outlive the message on another thread (a task's
    // input or output): a part of the shared body, or a recycled block,
    // whose count any thread may change.
    ACE_Message_Block* made =
        shared_ ? newSharingMessageBlock(shared_, octets, count) : newCombinedMessageBlock(count);
    if (!made) {
        outOfMemory_ = true;
        return false;
    }
    if (!shared_) {
        std::memcpy(made->wr_ptr(), octets, count);
        made->wr_ptr(count);
    }
    at_ += count;
    if (block) block->release();
    block = made;
    return true;
}

bool BodyReader::readErrorRecord(uint32_t code, IVorErrorInfo*& error) {
    std::string location, detail, name;
    readText(location);
    readText(detail);
    readText(name);
    uint32_t count = 0;
    vor::ArgList arguments;
    // Each argument takes at least its count's four octets.
    if (readULong(count)) counted(count, 4);
    for (uint32_t i = 0; i < count && usable(); ++i) {
        std::string argument;
        if (readText(argument)) arguments.push_back(ACE_CString(argument.c_str(), argument.size()));
    }
    if (malformed_) return false;
    VorErrorInfo* record = new (std::nothrow)
        VorErrorInfo(static_cast<int32_t>(code), ACE_CString(location.c_str(), location.size()),
                     ACE_CString(detail.c_str(), detail.size()), ACE_CString(name.c_str(), name.size()), arguments);
    if (!record) {
        outOfMemory_ = true;
        return false;
    }
    record->setFlag(false);
    uint16_t hasData = 0;
    if (readUShort(hasData) && hasData == 1) {
        ACE_Message_Block* data = nullptr;
        std::string message;
        if (readOctets(data)) record->setData(data);
        if (data) data->release();
        if (readText(message)) record->setMessage(ACE_CString(message.c_str(), message.size()));
    }
    uint16_t flag = 0;
    if (readUShort(flag)) record->setFlag(flag == 1);
    if (malformed_ || outOfMemory_) {
        delete record;
        return false;
    }
    error = record;
    return true;
}

}  // namespace si
