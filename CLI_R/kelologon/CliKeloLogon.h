#ifndef CLI_R_KELOLOGON_CLIKELOLOGON_H
#define CLI_R_KELOLOGON_CLIKELOLOGON_H

#include "CLI_R/common/CliBase.h"
#include "CLI_R/common/CliCommand.h"
#include "CLI_R/common/ICliImpl.h"

#include <memory>
#include <string>

// kelologon: the director checks the user's token and answers with a
// credential, which the security library logs on with and saves, so that
// later tool runs need neither a user name nor a password.
class CliKeloLogonImpl : public ICliImpl {
public:
    CliKeloLogonImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override {}
    void checkUsage(CliCmdLine&) override {}
    CliUsageSpec& getUsageSpec() override { return usage_; }
    int executeSubCmd(CliSoapProxy& proxy) override;

private:
    CliUsageSpec usage_;
    std::string credentialTtl_;
    std::string userName_;
    std::string password_;
};

class CliKeloLogon : public CliBase {
public:
    CliKeloLogon(int argc, char** argv);
    void getUserInput() override;
    void execute() override;
    // The message catalogue stays loaded until the process ends.
    int cleanup() override { return 0; }

private:
    std::unique_ptr<CliKeloLogonImpl> impl_;
};

#endif
