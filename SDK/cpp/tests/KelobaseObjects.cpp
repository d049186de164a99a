#include "SDK/cpp/tests/KelobaseObjects.h"
#include "testing/ByteText.h"

#include "SDK/base/streams/BaseInputStream.h"
#include "SDK/base/streams/BaseOutputStream.h"
#include "SDK/base/driver/BaseServiceContext.h"
#include "SDK/base/driver/BaseSessionContext.h"
#include "SDK/base/driver/BaseTaskContext.h"
#include "SDK/base/tasks/BaseTaskOutputHandle.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"

#include <ace/Message_Block.h>

#include <cstdio>

namespace cpptest {

namespace {

ACE_Message_Block* blockOf(const std::string& bytes) {
    ACE_Message_Block* block = new ACE_Message_Block(bytes.size() + 1);
    if (!bytes.empty()) block->copy(bytes.data(), bytes.size());
    return block;
}

}  // namespace

std::string octets(const std::string& hex) {
    std::string digits;
    for (char c : hex)
        if (c != ' ') digits += c;
    std::string bytes;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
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

std::string bodyOf(kelo::IOutputStream* stream) {
    kelo::BaseOutputStream* base = dynamic_cast<kelo::BaseOutputStream*>(stream);
    return base ? testing_util::bytesOf(base->getMessageBlock()) : std::string("<not a kelobase stream>");
}

kelo::IInputStream* inputStreamOver(const std::string& body) {
    kelo::IInputStream* stream = nullptr;
    kelo::CreateInstance<kelo::BaseInputStream>(kelo::IID_IInputStream, reinterpret_cast<void**>(&stream));
    ACE_Message_Block* block = blockOf(body);
    static_cast<kelo::BaseInputStream*>(stream)->setMessageBlock(block);
    block->release();
    return stream;
}

kelo::IObjectUnknown* taskOutputHandle(uint32_t taskId, const std::string& body) {
    kelo::ITaskOutputHandle* handle = nullptr;
    kelo::CreateInstance<kelo::BaseTaskOutputHandle>(kelo::IID_ITaskOutputHandle, reinterpret_cast<void**>(&handle));
    TaskOutput* record = new TaskOutput();
    record->taskId = taskId;
    record->output = blockOf(body);
    static_cast<kelo::BaseTaskOutputHandle*>(handle)->initialize(record);
    return handle;
}

LastError takeLastError() {
    LastError last;
    kelo::IException* error = nullptr;
    if (keloGetException(&error) < 0 || !error) return last;
    error->getCode(&last.code);
    const char* text = nullptr;
    if (error->getDescription(&text) >= 0 && text) last.description = text;
    error->getAttribute(__constIsAppErrorAttached(), &last.attached);
    error->getAttribute(__constAppErrorCode(), &last.appCode);
    text = nullptr;
    if (error->getAttribute(__constAppErrorMsg(), &text) >= 0 && text) last.appMessage = text;
    text = nullptr;
    if (error->getAttribute(__constAppErrorType(), &text) >= 0 && text) last.appType = text;
    error->getAttribute(__constApplyDebugAction(), &last.debugAction);
    error->Release();
    return last;
}

struct DriverContexts::Objects {
    kelo::BaseServiceContext service;
    kelo::BaseSessionContext session;
    kelo::BaseTaskContext task;
};

DriverContexts::DriverContexts() : objects_(new Objects) {}
DriverContexts::~DriverContexts() = default;

kelo::IServiceContext* DriverContexts::service(const char* serviceName) {
    objects_->service.setServiceName(serviceName);
    objects_->service.setApplicationName("app");
    return &objects_->service;
}

kelo::ISessionContext* DriverContexts::session(uint32_t sessionId, const std::string& commonData) {
    objects_->session.setSessionId(sessionId);
    objects_->session.setCommonData(commonData.empty() ? nullptr : blockOf(commonData));
    return &objects_->session;
}

kelo::ITaskContext* DriverContexts::task(uint32_t sessionId, uint32_t taskId, const std::string& input) {
    objects_->task.setSessionId(sessionId);
    objects_->task.setTaskId(taskId);
    objects_->task.dropOutput();
    objects_->task.setInput(input.empty() ? nullptr : blockOf(input));
    return &objects_->task;
}

std::string DriverContexts::output() {
    ACE_Message_Block* block = objects_->task.outputBlock();
    const std::string body = testing_util::bytesOf(block);
    if (block) block->release();
    return body;
}

}  // namespace cpptest
