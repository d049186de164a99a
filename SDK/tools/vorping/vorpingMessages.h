#ifndef SDK_TOOLS_VORPING_VORPINGMESSAGES_H
#define SDK_TOOLS_VORPING_VORPINGMESSAGES_H

#include "SDK/cpp/Message.h"

#include <cstdint>

// The diagnostic workload's three task messages: the session's common data,
// one input and one output per task. They are the whole contract between the
// diagnostic client, the workload library and the diagnostic service, so the
// fields travel in a fixed order: the derived fields first, then the payload
// as one byte array (length item, then the bytes unless the length is 0 or
// -1). Each message owns its payload and host text, frees them when it goes
// and before reading new ones; none is copyable.

// The payload: size bytes, each 0x64 when the client builds it.
class vorpingCommonData : public kelo::Message {
public:
    vorpingCommonData();
    // A negative size is taken as 0.
    explicit vorpingCommonData(int32_t size);
    vorpingCommonData(const vorpingCommonData&) = delete;
    vorpingCommonData& operator=(const vorpingCommonData&) = delete;
    ~vorpingCommonData() override;

    // A new payload of size bytes of 0x64 in place of the current one.
    void fillPayload();
    void setSize(int32_t size);
    void freePayload();

    int32_t getSize() const { return size_; }
    // Null when there is none.
    const char* getPayload() const { return payload_; }

    void serialize(kelo::KeloSmartPtr<kelo::OutputStream>& stream) override;
    // Frees the current payload; the size becomes the array's length.
    void deserialize(kelo::KeloSmartPtr<kelo::InputStream>& stream) override;
    using kelo::Message::deserialize;
    using kelo::Message::serialize;

private:
    int32_t size_ = 0;
    char* payload_ = nullptr;
};

// What the service is asked to do for one task.
class vorpingInputMessage : public vorpingCommonData {
public:
    vorpingInputMessage();
    // The payload is inputSize bytes of 0x64.
    vorpingInputMessage(int32_t taskId, int32_t inputSize, int32_t outputSize, int32_t runTimeMs, bool consumeCpu,
                        bool logTaskInfo, uint64_t sendTimeUs);

    int32_t getTaskId() const { return taskId_; }
    int32_t getOutputSize() const { return outputSize_; }
    int32_t getRunTimeMs() const { return runTimeMs_; }
    // 1: spend the run time consuming CPU cycles; 0: do not.
    int32_t getConsumeCpu() const { return consumeCpu_; }
    bool getLogTaskInfo() const { return logTaskInfo_; }
    uint64_t getSendTimeUs() const { return sendTimeUs_; }

    void serialize(kelo::KeloSmartPtr<kelo::OutputStream>& stream) override;
    void deserialize(kelo::KeloSmartPtr<kelo::InputStream>& stream) override;
    using kelo::Message::deserialize;
    using kelo::Message::serialize;

private:
    int32_t taskId_ = 0;
    int32_t outputSize_ = 0;
    int32_t runTimeMs_ = 0;
    int32_t consumeCpu_ = 0;
    bool logTaskInfo_ = false;
    uint64_t sendTimeUs_ = 0;
};

// The service's answer to one task; every field zero and no host text
// until the service fills it or it is read from a stream.
class vorpingOutputMessage : public vorpingCommonData {
public:
    vorpingOutputMessage();
    ~vorpingOutputMessage() override;

    int32_t getTaskId() const { return taskId_; }
    int32_t getServicePid() const { return servicePid_; }
    double getServiceDouble1() const { return serviceDouble1_; }
    double getServiceDouble2() const { return serviceDouble2_; }
    // Null when absent.
    const char* getComputeHost() const { return computeHost_; }
    double getProcessingTimeUs() const { return processingTimeUs_; }
    int32_t getServiceInt() const { return serviceInt_; }
    uint64_t getServiceUInt64() const { return serviceUInt64_; }

    void setTaskId(int32_t taskId) { taskId_ = taskId; }
    void setServicePid(int32_t servicePid) { servicePid_ = servicePid; }
    void setServiceDouble1(double value) { serviceDouble1_ = value; }
    void setServiceDouble2(double value) { serviceDouble2_ = value; }
    // Keeps a copy; null leaves the host absent.
    void setComputeHost(const char* host);
    void setProcessingTimeUs(double value) { processingTimeUs_ = value; }
    void setServiceInt(int32_t value) { serviceInt_ = value; }
    void setServiceUInt64(uint64_t value) { serviceUInt64_ = value; }

    void serialize(kelo::KeloSmartPtr<kelo::OutputStream>& stream) override;
    // Frees the host text and payload it held before.
    void deserialize(kelo::KeloSmartPtr<kelo::InputStream>& stream) override;
    using kelo::Message::deserialize;
    using kelo::Message::serialize;

private:
    int32_t taskId_ = 0;
    int32_t servicePid_ = 0;
    double serviceDouble1_ = 0;
    double serviceDouble2_ = 0;
    char* computeHost_ = nullptr;
    double processingTimeUs_ = 0;
    int32_t serviceInt_ = 0;
    uint64_t serviceUInt64_ = 0;
};

#endif
