#ifndef INTERFACES_SIRESPONSES_H
#define INTERFACES_SIRESPONSES_H

#include "interfaces/instance/SiCdrAble.h"
#include "base/VorErrorInfo.h"
#include "common/wire/VorVersion.h"

#include <cstdint>
#include <memory>
#include <string>

// The answers of the instance protocol, from the service process to the
// instance manager, and Register, its first message. Every answer starts
// with the instance id, the error part (the code 0, or the record's code and
// fields) and the control code. Error records and blocks given to a
// constructor stay the builder's; those made by unmarshal are the
// message's until taken.
namespace si {

// Load, Unload, Create and Destroy responses (10 to 13).
class BasicServiceResponse : public ICdrAble {
public:
    BasicServiceResponse() = default;
    BasicServiceResponse(const std::string& instanceId, const IVorErrorInfo* error, int32_t controlCode)
        : instanceId_(instanceId), error_(error), controlCode_(controlCode) {}

    const std::string& getInstanceId() const { return instanceId_; }
    // The step's error record; null when it produced none.
    const IVorErrorInfo* getError() const { return error_; }
    // The decoded record for the receiver to keep; null when none came.
    std::unique_ptr<IVorErrorInfo> takeError();
    int32_t getControlCode() const { return controlCode_; }

protected:
    void writeBody(BodyWriter& out) const override;
    void readBody(BodyReader& in) override;

private:
    std::string instanceId_;
    const IVorErrorInfo* error_ = nullptr;
    std::unique_ptr<IVorErrorInfo> decoded_;
    int32_t controlCode_ = 0;
};

// Bind and Unbind responses (14, 15): the session id follows.
class ServiceSessionResponse : public BasicServiceResponse {
public:
    ServiceSessionResponse() = default;
    ServiceSessionResponse(const std::string& instanceId, const IVorErrorInfo* error, int32_t controlCode,
                           uint32_t sessionId)
        : BasicServiceResponse(instanceId, error, controlCode), sessionId_(sessionId) {}

    uint32_t getSessionId() const { return sessionId_; }

protected:
    void writeBody(BodyWriter& out) const override;
    void readBody(BodyReader& in) override;

private:
    uint32_t sessionId_ = 0;
};

// Invoke response (16): session id, task id and the task output.
class InvokeServiceResponse : public BasicServiceResponse {
public:
    InvokeServiceResponse() = default;
    InvokeServiceResponse(const std::string& instanceId, const IVorErrorInfo* error, int32_t controlCode,
                          uint32_t sessionId, uint32_t taskId, ACE_Message_Block* output)
        : BasicServiceResponse(instanceId, error, controlCode) {
        fields_.sessionId = sessionId;
        fields_.number = taskId;
        fields_.block.borrow(output);
    }

    uint32_t getSessionId() const { return fields_.sessionId; }
    uint32_t getTaskId() const { return fields_.number; }
    const ACE_Message_Block* getOutput() const { return fields_.block.get(); }
    ACE_Message_Block* takeOutput() { return fields_.block.take(); }

protected:
    void writeBody(BodyWriter& out) const override;
    void readBody(BodyReader& in) override;

private:
    SessionBlockFields fields_;
};

// UpdateSession response (18): the session id and the answered update's number.
class UpdateSessionResponse : public BasicServiceResponse {
public:
    UpdateSessionResponse() = default;
    UpdateSessionResponse(const std::string& instanceId, const IVorErrorInfo* error, int32_t controlCode,
                          uint32_t sessionId, uint32_t updateSeqNum)
        : BasicServiceResponse(instanceId, error, controlCode), sessionId_(sessionId), updateSeqNum_(updateSeqNum) {}

    uint32_t getSessionId() const { return sessionId_; }
    uint32_t getUpdateSeqNum() const { return updateSeqNum_; }

protected:
    void writeBody(BodyWriter& out) const override;
    void readBody(BodyReader& in) override;

private:
    uint32_t sessionId_ = 0;
    uint32_t updateSeqNum_ = 0;
};

// Register (9): instance id, the process id in decimal and the version. It
// always writes this library's own version, whatever the member holds.
class RegisterSi : public ICdrAble {
public:
    RegisterSi() = default;
    RegisterSi(const std::string& instanceId, const std::string& processId)
        : instanceId_(instanceId), processId_(processId) {}

    const std::string& getInstanceId() const { return instanceId_; }
    const std::string& getProcessId() const { return processId_; }
    const VorVersion& getVersion() const { return version_; }

protected:
    void writeBody(BodyWriter& out) const override;
    void readBody(BodyReader& in) override;

private:
    std::string instanceId_;
    std::string processId_;
    VorVersion version_;
};

// A version as Register carries it: major, minor and patch, then the text.
void writeVersion(BodyWriter& out, const VorVersion& version);

// A new empty answer of the code (10 to 16 and 18), for a receiver to
// unmarshal into; null for any other code.
std::unique_ptr<BasicServiceResponse> newResponse(uint16_t opCode);

}  // namespace si

#endif
