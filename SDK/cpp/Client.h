#ifndef SDK_CPP_CLIENT_H
#define SDK_CPP_CLIENT_H

#include "IConnection.h"
#include "IConnectionSecurityCallback.h"
#include "IEnumItems.h"
#include "ISession.h"
#include "ITaskHandles.h"
#include "KeloException.h"
#include "Message.h"
#include "SessionAttributes.h"

#include <string>

// The client classes: each wraps one kelobase interface and each operation
// is one call of it; a failure throws KeloException (throwLastError) with
// the class's source name ("KeloConnection", "KeloSession", ...).
namespace kelo {
inline namespace cppapi {

class Session;
class TaskInputHandle;
class TaskOutputHandle;
class EnumItems;

class Connection : public KeloReferable {
public:
    explicit Connection(IConnection3* connection);
    // Closes the connection; a failing close is not thrown (its error stays
    // the thread's last exception).
    virtual ~Connection();

    std::string getId();
    Session* createSession(SessionCreationAttributes& attributes);
    Session* openSession(SessionOpenAttributes& attributes);

private:
    InterfaceSmartPtr<IConnection3> connection_;
};

class Session : public KeloReferable {
public:
    explicit Session(ISession3* session);
    // Closes the session with flag 1; a failing close is not thrown.
    virtual ~Session();

    std::string getId();
    TaskInputHandle* sendTaskInput(TaskSubmissionAttributes& attributes);
    TaskInputHandle* sendTaskInput(Message* taskInput, bool priorityTask = false);
    // Waits for count results (timeout in seconds, -1 without limit).
    EnumItems* fetchTaskOutput(unsigned int count, int timeout);
    void close(int flags);

private:
    InterfaceSmartPtr<ISession3> session_;
};

class TaskInputHandle : public KeloReferable {
public:
    explicit TaskInputHandle(ITaskInputHandle2* handle);
    std::string getId();
    // 2 pending, 3 accepted, 4 failed; any other state the handle reports is 1.
    int getSubmissionState();
    // 2 when the time ran out, else the submission state; with
    // throwOnFailure a failed submission throws its error.
    int waitForSubmissionComplete(int timeout, bool throwOnFailure = false);
    // A new exception (count 0) over the submission's error object.
    KeloException* getException();

private:
    InterfaceSmartPtr<ITaskInputHandle2> handle_;
};

class TaskOutputHandle : public KeloReferable {
public:
    explicit TaskOutputHandle(ITaskOutputHandle* handle);
    std::string getId();
    bool isSuccessful();
    // Lets the message read itself from the task's output.
    void populateTaskOutput(Message* output);
    // A new exception (count 0) over the task's error object.
    KeloException* getException();

private:
    InterfaceSmartPtr<ITaskOutputHandle> handle_;
};

class EnumItems : public KeloReferable {
public:
    explicit EnumItems(IEnumItems* items);
    // True and the next result in output; false (output empty) at the end.
    bool getNext(KeloSmartPtr<TaskOutputHandle>& output);
    void reset();
    // Moves on by at most count items; true when the end is reached.
    bool skip(int count);
    int getCount();
    EnumItems* clone();

private:
    InterfaceSmartPtr<IEnumItems> items_;
};

// The entry functions.
void initialize();
void uninitialize();
// A connection to the application; a null cluster URL is the empty one
// (the orchestration layer's default configuration).
Connection* connect(const char* applicationName, IConnectionSecurityCallback* securityCallback);
Connection* connect(const char* clusterUrl, const char* applicationName,
                    IConnectionSecurityCallback* securityCallback);
void* allocateSecurityBuffer(unsigned int size);
void freeSecurityBuffer(void* buffer);

}  // namespace cppapi
}  // namespace kelo

#endif
