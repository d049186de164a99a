#ifndef INTERFACES_SIREQUESTS_H
#define INTERFACES_SIREQUESTS_H

#include "interfaces/instance/SiCdrAble.h"
#include "interfaces/instance/VorApplicationAttributes.h"

#include <cstdint>
#include <memory>
#include <string>

// The requests of the instance protocol, from the instance manager to the
// service process. Every body starts with the timeout (seconds the manager
// allows for the step; 0 no limit). Blocks given to a constructor or setter
// stay the builder's; blocks and attributes made by unmarshal are the
// message's until taken.
namespace si {

// Deregister (0), Unload (2) and Destroy (4): the timeout alone.
class BasicServiceRequest : public ICdrAble {
public:
    BasicServiceRequest() = default;
    explicit BasicServiceRequest(uint32_t timeout) : timeout_(timeout) {}

    uint32_t getTimeout() const { return timeout_; }
    void setTimeout(uint32_t timeout) { timeout_ = timeout; }
    std::string toString() const override;

protected:
    void writeBody(BodyWriter& out) const override;
    void readBody(BodyReader& in) override;

private:
    uint32_t timeout_ = 0;
};

// Load (1): where the service module comes from.
class LoadServiceRequest : public BasicServiceRequest {
public:
    LoadServiceRequest() = default;
    LoadServiceRequest(const std::string& moduleUrl, uint32_t timeout)
        : BasicServiceRequest(timeout), moduleUrl_(moduleUrl) {}

    const std::string& getModuleUrl() const { return moduleUrl_; }
    std::string toString() const override;

protected:
    void writeBody(BodyWriter& out) const override;
    void readBody(BodyReader& in) override;

private:
    std::string moduleUrl_;
};

// Create (3): the service's name, then a boolean that is 1 when no
// application attributes follow, and the four attribute texts when it is 0.
class CreateServiceRequest : public BasicServiceRequest {
public:
    CreateServiceRequest() = default;
    CreateServiceRequest(const std::string& serviceName, uint32_t timeout)
        : BasicServiceRequest(timeout), m_serviceName(serviceName) {}
    // The attributes stay the caller's and must outlive the message's marshal.
    CreateServiceRequest(const std::string& serviceName, uint32_t timeout, const VorApplicationAttributes* attributes)
        : BasicServiceRequest(timeout), m_serviceName(serviceName), attributes_(attributes) {}

    const std::string& getServiceName() const { return m_serviceName; }
    // The attributes, null when none came.
    const VorApplicationAttributes* getAttributes() const { return attributes_; }
    // The decoded attributes for the receiver to keep; null when none came.
    std::unique_ptr<VorApplicationAttributes> takeAttributes();
    std::string toString() const override;

protected:
    void writeBody(BodyWriter& out) const override;
    void readBody(BodyReader& in) override;

private:
    std::string m_serviceName;
    const VorApplicationAttributes* attributes_ = nullptr;
    std::unique_ptr<VorApplicationAttributes> decoded_;
};

// Bind (5): the session id and the session's common data (count 0 for none).
class BindServiceRequest : public BasicServiceRequest {
public:
    BindServiceRequest() = default;
    BindServiceRequest(uint32_t sessionId, ACE_Message_Block* commonData, uint32_t timeout)
        : BasicServiceRequest(timeout), m_sessionId(sessionId) {
        commonData_.borrow(commonData);
    }

    uint32_t getSessionId() const { return m_sessionId; }
    const ACE_Message_Block* getCommonData() const { return commonData_.get(); }
    ACE_Message_Block* takeCommonData() { return commonData_.take(); }
    std::string toString() const override;

protected:
    void writeBody(BodyWriter& out) const override;
    void readBody(BodyReader& in) override;

private:
    uint32_t m_sessionId = 0;
    BlockField commonData_;
};

// Unbind (6): the session id.
class UnbindServiceRequest : public BasicServiceRequest {
public:
    UnbindServiceRequest() = default;
    UnbindServiceRequest(uint32_t sessionId, uint32_t timeout)
        : BasicServiceRequest(timeout), m_sessionId(sessionId) {}

    uint32_t getSessionId() const { return m_sessionId; }
    std::string toString() const override;

protected:
    void writeBody(BodyWriter& out) const override;
    void readBody(BodyReader& in) override;

private:
    uint32_t m_sessionId = 0;
};

// Invoke (7) and UpdateSession (17): the session id, a number of the
// session's and a block (count 0 for none).
class SessionBlockRequest : public BasicServiceRequest {
public:
    uint32_t getSessionId() const { return fields_.sessionId; }

protected:
    SessionBlockRequest() = default;
    SessionBlockRequest(uint32_t sessionId, uint32_t number, ACE_Message_Block* block, uint32_t timeout)
        : BasicServiceRequest(timeout) {
        fields_.sessionId = sessionId;
        fields_.number = number;
        fields_.block.borrow(block);
    }

    void writeBody(BodyWriter& out) const override;
    void readBody(BodyReader& in) override;
    // The debug text, the number under its label.
    std::string fieldsText(const char* numberLabel) const;

    SessionBlockFields fields_;
};

// Invoke (7): session id, task id and the task input.
class InvokeServiceRequest : public SessionBlockRequest {
public:
    InvokeServiceRequest() = default;
    InvokeServiceRequest(uint32_t sessionId, uint32_t taskId, ACE_Message_Block* input, uint32_t timeout)
        : SessionBlockRequest(sessionId, taskId, input, timeout) {}

    uint32_t getTaskId() const { return fields_.number; }
    const ACE_Message_Block* getInput() const { return fields_.block.get(); }
    ACE_Message_Block* takeInput() { return fields_.block.take(); }
    std::string toString() const override { return fieldsText("taskId = "); }
};

// Interrupt (8): the interrupt kind (1 or 2; 0 none).
class InterruptServiceRequest : public BasicServiceRequest {
public:
    InterruptServiceRequest() = default;
    InterruptServiceRequest(int32_t keloEvent, uint32_t timeout)
        : BasicServiceRequest(timeout), m_keloEvent(keloEvent) {}

    int32_t getKeloEvent() const { return m_keloEvent; }
    std::string toString() const override;

protected:
    void writeBody(BodyWriter& out) const override;
    void readBody(BodyReader& in) override;

private:
    int32_t m_keloEvent = 0;
};

// UpdateSession (17): session id, the update's sequence number and its data.
class UpdateSessionRequest : public SessionBlockRequest {
public:
    UpdateSessionRequest() = default;
    UpdateSessionRequest(uint32_t sessionId, uint32_t updateSeqNum, ACE_Message_Block* updateData, uint32_t timeout)
        : SessionBlockRequest(sessionId, updateSeqNum, updateData, timeout) {}

    uint32_t getUpdateSeqNum() const { return fields_.number; }
    const ACE_Message_Block* getUpdateData() const { return fields_.block.get(); }
    ACE_Message_Block* takeUpdateData() { return fields_.block.take(); }
    std::string toString() const override { return fieldsText("m_updateSeqNum = "); }
};

// A new empty request of the code, for a receiver to unmarshal into; null
// for a code that is not a request.
std::unique_ptr<BasicServiceRequest> newRequest(uint16_t opCode);

}  // namespace si

#endif
