#ifndef SDK_TOOLS_VOREXEC_MESSAGES_EXECUTIONMESSAGES_H
#define SDK_TOOLS_VOREXEC_MESSAGES_EXECUTIONMESSAGES_H

#include "SDK/cpp/Message.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The messages between vorexec and the execution service: the session's
// common data, a task's input and a task's output. Both sides use these
// classes. A text field is absent (null) until it is set; an absent text
// travels as the single length -1 and an empty one as the length 0.
namespace vorexec {

typedef std::unique_ptr<std::string> OptionalText;

class ExecutionContext : public kelo::Message {
public:
    ExecutionContext();
    // The texts are copied; a null one stays absent.
    ExecutionContext(const char* preCommand, const char* postCommand);
    // Appends a copy of a "NAME=value" text.
    void addEnvironment(const std::string& entry) { environment_.push_back(entry); }
    void serialize(kelo::KeloSmartPtr<kelo::OutputStream>& stream) override;
    // Drops every text and entry first; a major version above 1 then
    // throws kelo::FatalException (code 0).
    void deserialize(kelo::KeloSmartPtr<kelo::InputStream>& stream) override;

    int32_t getMajorVersion() const { return majorVersion_; }
    int32_t getMinorVersion() const { return minorVersion_; }
    const std::string* getPreCommand() const { return preCommand_.get(); }
    const std::string* getPostCommand() const { return postCommand_.get(); }
    const std::string& getSessionType() const { return sessionType_; }
    // "NAME=value" entries in the order they were added.
    const std::vector<std::string>& getEnvironment() const { return environment_; }

protected:
    int32_t majorVersion_ = 1;
    int32_t minorVersion_ = 0;
    OptionalText preCommand_;
    OptionalText postCommand_;
    // Chooses the session type at creation; not sent.
    std::string sessionType_ = "DetachableSession";
    std::vector<std::string> environment_;
};

class ExecutionInput : public kelo::Message {
public:
    ExecutionInput();
    ExecutionInput(const char* preCommand, const char* postCommand, const char* command);
    void addEnvironment(const std::string& entry) { environment_.push_back(entry); }
    void serialize(kelo::KeloSmartPtr<kelo::OutputStream>& stream) override;
    // Drops every text and entry first; a major version other than 1 then
    // throws kelo::FatalException (code 0).
    void deserialize(kelo::KeloSmartPtr<kelo::InputStream>& stream) override;

    int32_t getMajorVersion() const { return majorVersion_; }
    int32_t getMinorVersion() const { return minorVersion_; }
    const std::string* getPreCommand() const { return preCommand_.get(); }
    const std::string* getPostCommand() const { return postCommand_.get(); }
    const std::string* getCommand() const { return command_.get(); }
    const std::vector<std::string>& getEnvironment() const { return environment_; }

protected:
    int32_t majorVersion_ = 1;
    int32_t minorVersion_ = 0;
    OptionalText preCommand_;
    OptionalText postCommand_;
    std::vector<std::string> environment_;
    OptionalText command_;
};

// The command's exit code; from version 1.1 on also what the command wrote
// to its standard output and standard error (a version 1.0 output, of an
// older service, reads with both empty).
class ExecutionOutput : public kelo::Message {
public:
    explicit ExecutionOutput(int32_t exitCode = 0, std::string output = std::string(),
                             std::string error = std::string())
        : exitCode_(exitCode), output_(std::move(output)), error_(std::move(error)) {}
    void serialize(kelo::KeloSmartPtr<kelo::OutputStream>& stream) override;
    // No version check: every form so far is read.
    void deserialize(kelo::KeloSmartPtr<kelo::InputStream>& stream) override;

    int32_t getExitCode() const { return exitCode_; }
    const std::string& getOutput() const { return output_; }
    const std::string& getError() const { return error_; }
    int32_t getMajorVersion() const { return majorVersion_; }
    int32_t getMinorVersion() const { return minorVersion_; }

private:
    int32_t exitCode_;
    std::string output_;
    std::string error_;
    int32_t majorVersion_ = 1;
    int32_t minorVersion_ = 1;
};

// vorexec's views: what the sub-commands fill in.
class ExecutionSessionContext : public ExecutionContext {
public:
    using ExecutionContext::addEnvironment;
    // Appends "name=value".
    void addEnvironment(const std::string& name, const std::string& value);
    void setPreCommand(const std::string& text);
    void setPostCommand(const std::string& text);
    void setSessionType(const std::string& text);
};

class ExecutionCommandContext : public ExecutionInput {
public:
    using ExecutionInput::addEnvironment;
    void addEnvironment(const std::string& name, const std::string& value);
    void setPreCommand(const std::string& text);
    void setPostCommand(const std::string& text);
    void setCommand(const std::string& text);
};

}  // namespace vorexec

#endif
