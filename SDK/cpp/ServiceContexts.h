#ifndef SDK_CPP_SERVICECONTEXTS_H
#define SDK_CPP_SERVICECONTEXTS_H

#include "IServiceContext.h"
#include "ISessionContext.h"
#include "ITaskContext.h"
#include "KeloInterfaceSmartPtr.h"
#include "KeloReferable.h"
#include "Message.h"

#include <string>

// What a service's callbacks are given: each context wraps the service
// driver's context and each operation is one call of it; failures throw
// KeloException with the sources "KeloServiceContext", "KeloSessionContext"
// and "KeloTaskContext". Texts the driver has not set read as "".
namespace kelo {
inline namespace cppapi {

class ServiceContext : public KeloReferable {
public:
    explicit ServiceContext(IServiceContext2* context);
    std::string getServiceName();
    std::string getApplicationName();
    std::string getConsumerId();
    std::string getDeployDirectory();
    // As the application profile writes it (may hold ${NAME} references).
    std::string getLogDirectory();
    void setControlCode(int code);
    // The kind of the last interrupt (1 or 2; 0 for none or any other kind)
    // and its second value in data.
    int getLastInterruptEvent(int& data);

private:
    InterfaceSmartPtr<IServiceContext2> context_;
};

class SessionContext : public KeloReferable {
public:
    explicit SessionContext(ISessionContext2* context);
    std::string getSessionId();
    // Lets the message read itself from the session's common data.
    void populateCommonData(Message& commonData);
    void discardCommonData();

private:
    InterfaceSmartPtr<ISessionContext2> context_;
};

class TaskContext : public KeloReferable {
public:
    explicit TaskContext(ITaskContext* context);
    std::string getSessionId();
    std::string getTaskId();
    void populateTaskInput(Message& taskInput);
    // Writes the message into a new stream that becomes the task's output.
    void setTaskOutput(Message& taskOutput);
    void discardTaskInput();

private:
    InterfaceSmartPtr<ITaskContext> context_;
};

}  // namespace cppapi
}  // namespace kelo

#endif
