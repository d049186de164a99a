#ifndef SDK_BASE_BASESERVICECONTEXT_H
#define SDK_BASE_BASESERVICECONTEXT_H

#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/public/IServiceContext.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace kelo {

// The one service context of a service process, a member of the service
// driver, which fills it from the instance manager's requests. It holds a
// reference to itself for its whole life and never deletes itself, so its
// users' AddRef and Release can never end it; its owner does. The interrupt
// event's two values are written and read together as one atomic word, the
// control code as another (each task sets and reads both, and a lock pair
// cost more than the task's own use of them); the texts are not locked.
class BaseServiceContext : public BaseObjectRoot, public IServiceContext2 {
public:
    BaseServiceContext();
    ~BaseServiceContext() override;

    int32_t QueryInterface(const char* iid, void** out) override;
    int32_t getServiceName(const char** name) override;
    int32_t getLastInterruptEvent(int32_t* event, int32_t* timeout) override;
    int32_t setControlCode(int32_t code) override;
    // Each gives null while its text is not set.
    int32_t getApplicationName(const char** name) override;
    int32_t getConsumerId(const char** id) override;
    int32_t getDeployDirectory(const char** directory) override;
    int32_t getLogDirectory(const char** directory) override;

    // Each replaces the owned copy of its text.
    void setServiceName(const char* name) { m_serviceName = copyOf(name); }
    void setApplicationName(const char* name) { m_applicationName = copyOf(name); }
    void setConsumerId(const char* id) { m_consumerId = copyOf(id); }
    void setDeployDirectory(const char* directory) { m_deployDirectory = copyOf(directory); }
    void setLogDirectory(const char* directory) { m_logDirectory = copyOf(directory); }
    // Null while not set.
    const char* applicationName() const { return textOf(m_applicationName); }
    const char* consumerId() const { return textOf(m_consumerId); }
    const char* deployDirectory() const { return textOf(m_deployDirectory); }
    const char* logDirectory() const { return textOf(m_logDirectory); }

    // Stores the last interrupt event's kind and value together.
    void setInterruptEvent(int32_t type, int32_t value);
    // Reads both together: never the kind of one event with another's value.
    void interruptEvent(int32_t& type, int32_t& value);
    int32_t getControlCode();

protected:
    // The context is never deleted through its count.
    void destroy() override {}

private:
    typedef std::unique_ptr<std::string> OwnedText;
    int32_t giveText(const OwnedText& text, const char** out, const char* method, const char* argument);

    static OwnedText copyOf(const char* text) { return OwnedText(text ? new std::string(text) : nullptr); }
    static const char* textOf(const OwnedText& text) { return text ? text->c_str() : nullptr; }

    OwnedText m_serviceName;
    // The kind in the high half, the value's bits in the low half.
    std::atomic<uint64_t> m_interruptEvent{0};
    std::atomic<int32_t> m_controlCode{0};
    OwnedText m_applicationName;
    OwnedText m_consumerId;
    OwnedText m_deployDirectory;
    OwnedText m_logDirectory;
};

}  // namespace kelo

#endif
