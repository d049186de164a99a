#ifndef CLI_R_KELOLOGOFF_CLIKELOLOGOFF_H
#define CLI_R_KELOLOGOFF_CLIKELOLOGOFF_H

#include "CLI_R/common/CliBase.h"
#include "CLI_R/common/ICliImpl.h"

#include <memory>

// kelologoff: removes the credential kelologon saved, so that later tool
// runs ask for a user name and password again. It talks to no director.
class CliKeloLogoffImpl : public ICliImpl {
public:
    CliKeloLogoffImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override {}
    void checkUsage(CliCmdLine&) override {}
    CliUsageSpec& getUsageSpec() override { return usage_; }
    // The proxy is not used (the tool runs without one).
    int executeSubCmd(CliSoapProxy& proxy) override;
    // Removes the saved credential and reports it; a failure to remove it
    // is raised.
    void logoff();

private:
    CliUsageSpec usage_;
};

class CliKeloLogoff : public CliBase {
public:
    CliKeloLogoff(int argc, char** argv);
    // Parse, start the security client, remove the credential: no endpoint
    // lookup and no token, which a log-off never needs.
    int run(bool useSavedCredential) override;
    void getUserInput() override;
    void execute() override;
    // The message catalogue stays loaded until the process ends.
    int cleanup() override { return 0; }

private:
    std::unique_ptr<CliKeloLogoffImpl> impl_;
};

#endif
