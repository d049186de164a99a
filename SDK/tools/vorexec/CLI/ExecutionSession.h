#ifndef SDK_TOOLS_VOREXEC_CLI_EXECUTIONSESSION_H
#define SDK_TOOLS_VOREXEC_CLI_EXECUTIONSESSION_H

#include "SDK/cpp/Callbacks.h"
#include "SDK/cpp/Client.h"
#include "SDK/tools/vorexec/messages/ExecutionMessages.h"
#include "SDK/cpp/KeloSmartPtr.h"

#include <memory>
#include <string>

// vorexec's view of one session of the execution application. Every client
// API failure propagates as kelo::KeloException.
namespace vorexec {

extern const char DEFAULT_APPLICATION[];

// The credential a session uses when it makes its own connection.
struct Credential {
    std::string userName;
    std::string password;
};

class ExecutionStatus : public kelo::KeloReferable {
public:
    explicit ExecutionStatus(const kelo::KeloSmartPtr<kelo::TaskOutputHandle>& output) : output_(output) {}
    std::string getTaskId() { return output_->getId(); }
    bool isSuccessful() { return output_->isSuccessful(); }
    int32_t getExitCode();
    // The exit code with what the command wrote to its standard output and error.
    void getOutput(ExecutionOutput& output);
    // The task's failure (its application error when it carries one); null
    // when there is none.
    kelo::KeloSmartPtr<kelo::KeloException> getException();

private:
    kelo::KeloSmartPtr<kelo::TaskOutputHandle> output_;
};

class ExecutionEnumItems : public kelo::KeloReferable {
public:
    explicit ExecutionEnumItems(const kelo::KeloSmartPtr<kelo::EnumItems>& items) : items_(items) {}
    int getCount() { return items_->getCount(); }
    bool getNext(kelo::KeloSmartPtr<ExecutionStatus>& status);
    void reset() { items_->reset(); }
    bool skip(int count) { return items_->skip(count); }

private:
    kelo::KeloSmartPtr<kelo::EnumItems> items_;
};

class ExecutionSession : public kelo::KeloReferable {
public:
    // An empty connection: the session connects to DEFAULT_APPLICATION with
    // the credential itself and closes that connection when destroyed.
    ExecutionSession(const kelo::KeloSmartPtr<kelo::Connection>& connection, const Credential& credential);
    ExecutionSession(ExecutionSessionContext& context, const kelo::KeloSmartPtr<kelo::Connection>& connection,
                     const Credential& credential);
    ExecutionSession(const std::string& sessionId, const kelo::KeloSmartPtr<kelo::Connection>& connection,
                     const Credential& credential);
    // Lets the session go without closing it: it stays open in the system
    // and its tasks run on, to be opened again by id.
    ~ExecutionSession();

    std::string getSessionId() { return session_->getId(); }
    // Sets the context's command line and sends it; the task id when asked.
    void send(const std::string& command, ExecutionCommandContext& context, std::string* taskId);
    void send(const std::string& command, std::string* taskId);
    ExecutionEnumItems* fetch(unsigned int count, int timeoutSeconds);
    // Closes the session and ends its tasks.
    void close();

private:
    void connect(const kelo::KeloSmartPtr<kelo::Connection>& connection);
    void create(const std::string& sessionType, kelo::Message* commonData);

    kelo::KeloSmartPtr<kelo::Session> session_;
    kelo::KeloSmartPtr<kelo::Connection> connection_;
    bool ownConnection_ = false;
    kelo::DefaultSecurityCallback defaultCallback_;
};

}  // namespace vorexec

#endif
