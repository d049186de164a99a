#ifndef CLI_R_KELOUNREG_CLIKELOUNREG_H
#define CLI_R_KELOUNREG_CLIKELOUNREG_H

#include "CLI_R/common/CliBase.h"
#include "CLI_R/common/CliCommand.h"
#include "CLI_R/common/ICliImpl.h"

#include <memory>
#include <string>

// kelounreg: removes a registered application, after a view that shows it
// exists and (without -f) the user's confirmation.
class CliKeloUnregImpl : public ICliImpl {
public:
    CliKeloUnregImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override {}
    void checkUsage(CliCmdLine& cmdLine) override;
    CliUsageSpec& getUsageSpec() override { return usage_; }
    int executeSubCmd(CliSoapProxy& proxy) override;

private:
    CliUsageSpec usage_;
    std::string appName_;
    bool force_ = false;
    bool saveHistory_ = false;
};

class CliKeloUnreg : public CliBase {
public:
    CliKeloUnreg(int argc, char** argv);
    void getUserInput() override;
    void execute() override;
    // The message catalogue stays loaded until the process ends.
    int cleanup() override { return 0; }

private:
    std::unique_ptr<CliKeloUnregImpl> impl_;
};

#endif
