#ifndef CLI_R_KELOREG_CLIKELOREG_H
#define CLI_R_KELOREG_CLIKELOREG_H

#include "CLI_R/common/CliBase.h"
#include "CLI_R/common/CliCommand.h"
#include "CLI_R/common/ICliImpl.h"

#include <memory>
#include <string>
#include <vector>

// keloreg: registers an application profile with the director, or replaces
// the registered one (with -f, or after the user confirmed the upgrade).
class CliKeloRegImpl : public ICliImpl {
public:
    CliKeloRegImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override {}
    // Checks and reads the profile file (the director validates its content).
    void checkUsage(CliCmdLine& cmdLine) override;
    CliUsageSpec& getUsageSpec() override { return usage_; }
    int executeSubCmd(CliSoapProxy& proxy) override;

private:
    CliUsageSpec usage_;
    std::string profilePath_;
    bool force_ = false;
    // The file's bytes and one NUL.
    std::vector<unsigned char> profile_;
};

class CliKeloReg : public CliBase {
public:
    CliKeloReg(int argc, char** argv);
    void getUserInput() override;
    void execute() override;

private:
    std::unique_ptr<CliKeloRegImpl> impl_;
};

#endif
