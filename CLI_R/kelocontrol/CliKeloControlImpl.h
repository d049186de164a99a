#ifndef CLI_R_KELOCONTROL_CLIKELOCONTROLIMPL_H
#define CLI_R_KELOCONTROL_CLIKELOCONTROLIMPL_H

#include "CLI_R/common/CliUsageSpec.h"
#include "CLI_R/common/ICliImpl.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The base of kelocontrol's sub-commands: the three operands (object word,
// action word, object text).
class CliKeloControlImpl : public ICliImpl {
public:
    CliUsageSpec& getUsageSpec() override { return usage_; }

protected:
    // Exactly three operands; the third becomes the object text.
    void readCommonInput(CliCmdLine& cmdLine);
    void checkCommon(const char* className);

    CliUsageSpec usage_;
    std::string objectText_;
};

// "app": only its usage is ever used (with -h); the name check is shared.
class CliKeloControlAppImpl : public CliKeloControlImpl {
public:
    CliKeloControlAppImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override;
    void checkUsage(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy&) override { return 0; }

protected:
    // Exactly one ":"-separated part, the application name.
    void splitSingleName();

    std::string appName_;
};

class CliKeloControlAppEnableImpl : public CliKeloControlAppImpl {
public:
    CliKeloControlAppEnableImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override { splitSingleName(); }
    void checkUsage(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy& proxy) override;
};

class CliKeloControlAppDisableImpl : public CliKeloControlAppImpl {
public:
    CliKeloControlAppDisableImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override { splitSingleName(); }
    void checkUsage(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy& proxy) override;

private:
    bool force_ = false;
    bool saveWorkload_ = false;
};

// "session" and the base of kill, suspend and resume.
class CliKeloControlSessionImpl : public CliKeloControlImpl {
public:
    CliKeloControlSessionImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override;
    void checkUsage(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy&) override { return 0; }

protected:
    // The messages of one action: a session id, id 0 with a tag, id 0 without.
    struct Messages {
        int32_t oneSession;
        const char* oneSessionText;
        int32_t taggedSessions;
        const char* taggedSessionsText;
        int32_t allSessions;
        const char* allSessionsText;
    };
    // Sends the action for one session id; the SOAP result.
    typedef std::function<int(uint32_t sessionId)> Call;
    // One call per session id (or one with id 0).
    int runCalls(CliSoapProxy& proxy, const Call& call, const Messages& messages);

    std::string appName_;
    std::string comment_;
    std::string filter_;
    std::vector<uint32_t> sessionIds_;
    std::string sessionTag_;
    bool tagGiven_ = false;

private:
    int callOne(CliSoapProxy& proxy, const Call& call, const Messages& messages, uint32_t sessionId);
};

class CliKeloControlSessionKillImpl : public CliKeloControlSessionImpl {
public:
    void getUserInput(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy& proxy) override;
};

class CliKeloControlSessionSuspendImpl : public CliKeloControlSessionImpl {
public:
    void getUserInput(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy& proxy) override;
};

class CliKeloControlSessionResumeImpl : public CliKeloControlSessionImpl {
public:
    void getUserInput(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy& proxy) override;
};

// "task" and the base of kill.
class CliKeloControlTaskImpl : public CliKeloControlImpl {
public:
    CliKeloControlTaskImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override;
    void checkUsage(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy&) override { return 0; }

protected:
    std::string appName_;
    uint32_t sessionId_ = 0;
    std::string comment_;
    std::vector<uint32_t> taskIds_;
};

class CliKeloControlTaskKillImpl : public CliKeloControlTaskImpl {
public:
    void getUserInput(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy& proxy) override;
};

#endif
