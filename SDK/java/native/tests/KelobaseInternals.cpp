#include "SDK/java/native/tests/KelobaseInternals.h"

#include "SDK/base/streams/BaseInputStream.h"
#include "SDK/base/core/BaseNamedAttributes.h"
#include "SDK/base/streams/BaseOutputStream.h"
#include "SDK/base/tasks/BaseTaskOutputHandle.h"
#include "SDK/base/core/InterfaceIds.h"

#include <ace/Message_Block.h>

#include <cstdio>

namespace jtest {

std::string bodyOf(kelo::IOutputStream* stream) {
    auto* base = dynamic_cast<kelo::BaseOutputStream*>(stream);
    std::string out;
    if (!base) return out;
    for (const ACE_Message_Block* block = base->getMessageBlock(); block; block = block->cont())
        out.append(block->rd_ptr(), block->length());
    return out;
}

kelo::IInputStream* inputStreamOver(const std::string& body) {
    kelo::IInputStream* stream = nullptr;
    kelo::CreateInstance<kelo::BaseInputStream>(kelo::IID_IInputStream, reinterpret_cast<void**>(&stream));
    ACE_Message_Block* block = new ACE_Message_Block(body.size() + 1);
    if (!body.empty()) block->copy(body.data(), body.size());
    static_cast<kelo::BaseInputStream*>(stream)->setMessageBlock(block);
    block->release();
    return stream;
}

kelo::IOutputStream* newOutputStream() {
    kelo::IOutputStream* stream = nullptr;
    kelo::CreateInstance<kelo::BaseOutputStream>(kelo::IID_IOutputStream, reinterpret_cast<void**>(&stream));
    return stream;
}

namespace {
class WatchedOutputStream : public kelo::BaseOutputStream {
public:
    std::atomic<bool>* destroyed = nullptr;

protected:
    void destroy() override {
        if (destroyed) *destroyed = true;
        kelo::BaseOutputStream::destroy();
    }
};
}  // namespace

kelo::IOutputStream* newWatchedOutputStream(std::atomic<bool>* destroyed) {
    kelo::IOutputStream* stream = nullptr;
    kelo::CreateInstance<WatchedOutputStream>(kelo::IID_IOutputStream, reinterpret_cast<void**>(&stream));
    static_cast<WatchedOutputStream*>(stream)->destroyed = destroyed;
    return stream;
}

kelo::ITaskOutputHandle* newTaskOutputHandle() {
    kelo::ITaskOutputHandle* handle = nullptr;
    kelo::CreateInstance<kelo::BaseTaskOutputHandle>(kelo::IID_ITaskOutputHandle, reinterpret_cast<void**>(&handle));
    return handle;
}

std::map<std::string, std::string> attributesOf(kelo::IObjectUnknown* attributes) {
    std::map<std::string, std::string> out;
    auto* base = dynamic_cast<kelo::BaseNamedAttributes*>(attributes);
    if (!base) return out;
    std::vector<std::string> names;
    std::vector<std::string> values;
    base->exportAttributes(names, values);
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) out[names[i]] = values[i];
    return out;
}

std::string hex(const std::string& octets) {
    std::string out;
    char two[4];
    for (unsigned char c : octets) {
        std::snprintf(two, sizeof two, "%02x", c);
        if (!out.empty()) out += ' ';
        out += two;
    }
    return out;
}

}  // namespace jtest
