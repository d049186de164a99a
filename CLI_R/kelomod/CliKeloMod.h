#ifndef CLI_R_KELOMOD_CLIKELOMOD_H
#define CLI_R_KELOMOD_CLIKELOMOD_H

#include "CLI_R/common/CliBase.h"
#include "CLI_R/common/CliCommand.h"
#include "CLI_R/common/ICliImpl.h"

#include <memory>
#include <string>

// The common part of kelomod's sub-commands: the target and the -s and -U values.
class CliKeloModImpl : public ICliImpl {
public:
    void getUserInput(CliCmdLine& cmdLine) override;
    void checkUsage(CliCmdLine& cmdLine) override;
    CliUsageSpec& getUsageSpec() override { return usage_; }

protected:
    CliUsageSpec usage_;
    std::string target_;
    // Accepted and kept, not sent: the request has no field for them.
    std::string state_;
    std::string submitUser_;
};

// kelomod session: changes the priority of one session, of all sessions of
// an application or of those with a tag (optionally also of later ones),
// or removes such a stored change.
class CliKeloModSessionImpl : public CliKeloModImpl {
public:
    CliKeloModSessionImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override;
    void checkUsage(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy& proxy) override;

private:
    std::string appName_;
    uint32_t sessionId_ = 0;
    uint32_t priority_ = 0;
    std::string sessionTag_;
    bool applyToFuture_ = false;
    bool remove_ = false;
    std::string removedAttribute_;
    std::string filter_;
    std::string modification_;
};

class CliKeloMod : public CliBase {
public:
    CliKeloMod(int argc, char** argv);
    void getUserInput() override;
    void execute() override;
    // The message catalogue stays loaded until the process ends.
    int cleanup() override { return 0; }

private:
    std::unique_ptr<ICliImpl> impl_;
};

#endif
