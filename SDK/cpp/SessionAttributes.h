#ifndef SDK_CPP_SESSIONATTRIBUTES_H
#define SDK_CPP_SESSIONATTRIBUTES_H

#include "IDataStreams.h"
#include "INamedAttributes.h"
#include "ISession.h"
#include "KeloInterfaceSmartPtr.h"
#include "Message.h"

#include <string>

// What a session is created or opened with, and what a task is sent with.
// The stream and attribute-set holders are made on first use; a message
// given is written at once (a snapshot). Failures throw KeloException.
namespace kelo {
inline namespace cppapi {

class SessionCreationAttributes {
public:
    void setSessionName(const char* name);
    void setSessionType(const char* type);
    void setSessionFlags(int flags) { sessionFlags_ = flags; }
    void setSessionCallback(ISessionCallback* callback) { sessionCallback_ = callback; }
    // Empties the common data and lets the message write itself into it;
    // null leaves it empty.
    void setCommonData(Message* commonData);
    void setMetadata(const char* metadata);
    void setServiceName(const char* serviceName);
    void setSessionPriority(int priority);

    const std::string& getSessionName() const { return sessionName_; }
    const std::string& getSessionType() const { return sessionType_; }
    int getSessionFlags() const { return sessionFlags_; }
    ISessionCallback* getSessionCallback() const { return sessionCallback_; }
    // The holders, made now when they are still empty.
    IOutputStream* commonData();
    INamedAttributes* namedAttributes();
    // The attribute set, or null when none was made.
    INamedAttributes* namedAttributesIfAny() const { return attributes_.get(); }

private:
    std::string sessionName_;
    std::string sessionType_;
    int sessionFlags_ = 261;
    InterfaceSmartPtr<IOutputStream> commonData_;
    ISessionCallback* sessionCallback_ = nullptr;
    InterfaceSmartPtr<INamedAttributes> attributes_;
};

class SessionOpenAttributes {
public:
    void setSessionId(const char* id) { sessionId_ = id ? id : ""; }
    void setSessionFlags(int flags) { sessionFlags_ = flags; }
    void setSessionCallback(ISessionCallback* callback) { sessionCallback_ = callback; }
    const std::string& getSessionId() const { return sessionId_; }
    int getSessionFlags() const { return sessionFlags_; }
    ISessionCallback* getSessionCallback() const { return sessionCallback_; }

private:
    std::string sessionId_;
    int sessionFlags_ = 261;
    ISessionCallback* sessionCallback_ = nullptr;
};

class TaskSubmissionAttributes {
public:
    void setPriorityTask(bool priority) { priorityTask_ = priority; }
    bool isPriorityTask() const { return priorityTask_; }
    // Empties the task input and lets the message write itself into it.
    void setTaskInput(Message* taskInput);
    void setTaskTag(const char* tag);
    IOutputStream* taskInput();
    INamedAttributes* namedAttributesIfAny() const { return attributes_.get(); }

private:
    bool priorityTask_ = false;
    InterfaceSmartPtr<IOutputStream> taskInput_;
    InterfaceSmartPtr<INamedAttributes> attributes_;
};

}  // namespace cppapi
}  // namespace kelo

#endif
