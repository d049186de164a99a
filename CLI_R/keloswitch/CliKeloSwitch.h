#ifndef CLI_R_KELOSWITCH_CLIKELOSWITCH_H
#define CLI_R_KELOSWITCH_CLIKELOSWITCH_H

#include "CLI_R/common/CliBase.h"
#include "CLI_R/common/CliCommand.h"
#include "CLI_R/common/ICliImpl.h"

#include "base/VorErrorInfo.h"

#include "CLI_R/keloswitch/CliKeloSwitchUtil.h"

#include <memory>
#include <string>
#include <vector>

// keloswitch: switches the host's machine-wide environment between a
// cluster installation (vor) and a Solo installation (vorsolo), or reports
// it (info). It talks to no service: no log-on, no endpoint.

// What the three sub-commands share: the operand after the sub-command
// name, the directory check and the version search.
class CliKeloSwitchImpl : public ICliImpl {
public:
    void getUserInput(CliCmdLine& cmdLine) override;
    void checkUsage(CliCmdLine& cmdLine) override;
    CliUsageSpec& getUsageSpec() override { return usage_; }

    // Raises the missing-directory or missing-file error with the message text.
    void checkDir(const std::string& directory, const std::string& fileName, const std::string& message) const;
    // False when the home holds two or more version directories; one found
    // becomes the version, none leaves it unchanged.
    static bool findVersion(const std::string& home, std::string& version);
    // The result of the last switch: negative when it failed.
    int switchResult() const { return switchResult_; }

protected:
    // Exits with status 1 after the message naming the script, unless the
    // user may change the store.
    void requireAdministrator(const char* scriptName) const;
    [[noreturn]] void raise(int32_t id, long line, vor::ArgList arguments = vor::ArgList()) const;

    CliUsageSpec usage_;
    std::string operand;
    int switchResult_ = 0;
};

class CliKeloSwitchAnkImpl : public CliKeloSwitchImpl {
public:
    CliKeloSwitchAnkImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override { clusterName = operand; }
    void checkUsage(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy& proxy) override;
    void printClusterList();

private:
    size_t operandCount_ = 0;
    std::string clusterName, ankHome, ankVersion, ankLibDir, ankBinDir, ankConfDir, keloHome, keloVersion,
        keloEtcDir, keloBinDir, keloLibDir, perfDir, perfVersion, perfBinDir;
    bool solo_ = false;
};

class CliKeloSwitchSdkImpl : public CliKeloSwitchImpl {
public:
    CliKeloSwitchSdkImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override { keloHome = operand; }
    void checkUsage(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy& proxy) override;

private:
    size_t operandCount_ = 0;
    std::string keloHome, keloVersion, binaryType, keloBinDir, keloEtcDir, keloLibDir, ankLibInSolo;
};

class CliKeloSwitchInfoImpl : public CliKeloSwitchImpl {
public:
    CliKeloSwitchInfoImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override {}
    void checkUsage(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy& proxy) override;

private:
    void reportProcessEnv();
    void reportSystemEnv();

    std::vector<AnkClusterInfo> clusters;
    bool listClusters = false;
};

class CliKeloSwitch : public CliBase {
public:
    CliKeloSwitch(int argc, char** argv);
    int run(bool useSavedCredential) override;
    void getUserInput() override;
    void execute() override;
    int cleanup() override { return 0; }

private:
    std::unique_ptr<CliKeloSwitchImpl> impl_;
};

// Names of the installation's files on this platform.
namespace keloswitch {
extern const char RUD_LIBRARY[];      // "librud.so"
extern const char SOLO_MARKER[];      // "KeloDefaultSecurity.so"
extern const char DEFAULT_BINARY_TYPE[];  // "linux-x86_64"
}  // namespace keloswitch

#endif
