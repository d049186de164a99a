#ifndef CLI_R_KELOLOG_CLIKELOLOG_H
#define CLI_R_KELOLOG_CLIKELOLOG_H

#include "CLI_R/common/CliBase.h"
#include "CLI_R/common/CliCommand.h"
#include "CLI_R/common/ICliImpl.h"

#include <cstdint>
#include <memory>
#include <string>

// kelolog: sets the log level of the director's loggers, or of one
// application's session manager, instance managers or workload.
class CliKeloLogImpl : public ICliImpl {
public:
    CliKeloLogImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override {}
    void checkUsage(CliCmdLine& cmdLine) override;
    CliUsageSpec& getUsageSpec() override { return usage_; }
    int executeSubCmd(CliSoapProxy& proxy) override;

private:
    CliUsageSpec usage_;
    std::string appName_;
    std::string loggerName_;
    int32_t logLevel_ = 0;
    std::string levelText_;
    size_t operandCount_ = 0;
};

class CliKeloLog : public CliBase {
public:
    CliKeloLog(int argc, char** argv);
    void getUserInput() override;
    void execute() override;
    // The message catalogue stays loaded until the process ends.
    int cleanup() override { return 0; }

private:
    std::unique_ptr<CliKeloLogImpl> impl_;
};

#endif
