#include "SDK/tools/vorping/vorpingMessages.h"

#include <cstring>

namespace {
const char PAYLOAD_BYTE = 0x64;
}

vorpingCommonData::vorpingCommonData() = default;

vorpingCommonData::vorpingCommonData(int32_t size) { setSize(size); }

vorpingCommonData::~vorpingCommonData() { freePayload(); }

void vorpingCommonData::fillPayload() {
    freePayload();
    payload_ = new char[static_cast<size_t>(size_)];
    std::memset(payload_, PAYLOAD_BYTE, static_cast<size_t>(size_));
}

// A negative count of bytes cannot be allocated; it stands for none.
void vorpingCommonData::setSize(int32_t size) {
    size_ = size < 0 ? 0 : size;
    fillPayload();
}

void vorpingCommonData::freePayload() {
    delete[] payload_;
    payload_ = nullptr;
}

void vorpingCommonData::serialize(kelo::KeloSmartPtr<kelo::OutputStream>& stream) {
    kelo::ByteArray array;
    array.data = payload_;
    array.length = size_;
    stream->writeByteArray(array);
}

void vorpingCommonData::deserialize(kelo::KeloSmartPtr<kelo::InputStream>& stream) {
    freePayload();
    size_ = 0;
    kelo::ByteArray array;
    stream->readByteArray(array);
    payload_ = array.data;
    size_ = array.length;
}

vorpingInputMessage::vorpingInputMessage() = default;

vorpingInputMessage::vorpingInputMessage(int32_t taskId, int32_t inputSize, int32_t outputSize, int32_t runTimeMs,
                                         bool consumeCpu, bool logTaskInfo, uint64_t sendTimeUs)
    : vorpingCommonData(inputSize),
      taskId_(taskId),
      outputSize_(outputSize),
      runTimeMs_(runTimeMs),
      consumeCpu_(consumeCpu ? 1 : 0),
      logTaskInfo_(logTaskInfo),
      sendTimeUs_(sendTimeUs) {}

void vorpingInputMessage::serialize(kelo::KeloSmartPtr<kelo::OutputStream>& stream) {
    stream->write(taskId_);
    stream->write(outputSize_);
    stream->write(runTimeMs_);
    stream->write(consumeCpu_);
    stream->write(logTaskInfo_);
    stream->write(static_cast<unsigned long long>(sendTimeUs_));
    vorpingCommonData::serialize(stream);
}

void vorpingInputMessage::deserialize(kelo::KeloSmartPtr<kelo::InputStream>& stream) {
    stream->read(taskId_);
    stream->read(outputSize_);
    stream->read(runTimeMs_);
    stream->read(consumeCpu_);
    stream->read(logTaskInfo_);
    unsigned long long sendTime = 0;
    stream->read(sendTime);
    sendTimeUs_ = sendTime;
    vorpingCommonData::deserialize(stream);
}

vorpingOutputMessage::vorpingOutputMessage() = default;

vorpingOutputMessage::~vorpingOutputMessage() { delete[] computeHost_; }

void vorpingOutputMessage::setComputeHost(const char* host) {
    char* copy = nullptr;
    if (host) {
        const size_t size = std::strlen(host) + 1;
        copy = new char[size];
        std::memcpy(copy, host, size);
    }
    delete[] computeHost_;
    computeHost_ = copy;
}

void vorpingOutputMessage::serialize(kelo::KeloSmartPtr<kelo::OutputStream>& stream) {
    stream->write(taskId_);
    stream->write(servicePid_);
    stream->write(serviceDouble1_);
    stream->write(serviceDouble2_);
    stream->write(static_cast<const char*>(computeHost_));
    stream->write(processingTimeUs_);
    stream->write(serviceInt_);
    stream->write(static_cast<unsigned long long>(serviceUInt64_));
    vorpingCommonData::serialize(stream);
}

void vorpingOutputMessage::deserialize(kelo::KeloSmartPtr<kelo::InputStream>& stream) {
    delete[] computeHost_;
    computeHost_ = nullptr;
    stream->read(taskId_);
    stream->read(servicePid_);
    stream->read(serviceDouble1_);
    stream->read(serviceDouble2_);
    stream->read(computeHost_);
    stream->read(processingTimeUs_);
    stream->read(serviceInt_);
    unsigned long long value = 0;
    stream->read(value);
    serviceUInt64_ = value;
    vorpingCommonData::deserialize(stream);
}
