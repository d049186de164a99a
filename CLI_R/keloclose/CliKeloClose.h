#ifndef CLI_R_KELOCLOSE_CLIKELOCLOSE_H
#define CLI_R_KELOCLOSE_CLIKELOCLOSE_H

#include "CLI_R/common/CliBase.h"
#include "CLI_R/common/CliCommand.h"
#include "CLI_R/common/ICliImpl.h"

#include <memory>
#include <string>

// keloclose: asks the director to shut the whole system down.
class CliKeloCloseImpl : public ICliImpl {
public:
    CliKeloCloseImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override {}
    void checkUsage(CliCmdLine& cmdLine) override;
    CliUsageSpec& getUsageSpec() override { return usage_; }
    int executeSubCmd(CliSoapProxy& proxy) override;

private:
    CliUsageSpec usage_;
    bool force_ = false;
    std::string filter_;
    std::string consumer_;
};

class CliKeloClose : public CliBase {
public:
    CliKeloClose(int argc, char** argv);
    void getUserInput() override;
    void execute() override;
    // The catalogue is left to the process exit.
    int cleanup() override { return 0; }

private:
    std::unique_ptr<CliKeloCloseImpl> impl_;
};

#endif
