#include "CLI_R/keloswitch/CliKeloSwitch.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliImplRegistry.h"
#include "CLI_R/common/CliProcess.h"
#include "CLI_R/common/CliUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <iostream>

namespace keloswitch {
const char RUD_LIBRARY[] = "librud.so";
const char SOLO_MARKER[] = "KeloDefaultSecurity.so";
const char DEFAULT_BINARY_TYPE[] = "linux-x86_64";
}  // namespace keloswitch

namespace {

const char CLI_KELO_SWITCH_UNIT[] = "CliKeloSwitch.cpp";
const int32_t CLI_KELO_SWITCH_USAGE_ID = 50870;
const int32_t NO_OPERAND = 50086;
const int32_t DIRECTORY_MISSING = 50880;
const int32_t FILE_MISSING = 50894;
const int32_t NOT_ADMINISTRATOR = 50891;

VOR_LOGGER(commandLogger, "CLI.keloview.CliKeloSwitch")
VOR_LOGGER(implLogger, "CLI.keloview.CliKeloSwitchImpl")

CliImplRegistration vorRegistration("vor", [] { return new CliKeloSwitchAnkImpl(); });
CliImplRegistration vorsoloRegistration("vorsolo", [] { return new CliKeloSwitchSdkImpl(); });
CliImplRegistration infoRegistration("info", [] { return new CliKeloSwitchInfoImpl(); });

bool isVersionName(const std::string& name) {
    return !name.empty() && std::isdigit(static_cast<unsigned char>(name.front())) &&
           std::isdigit(static_cast<unsigned char>(name.back()));
}

}  // namespace

// ---- the sub-commands' base ----

void CliKeloSwitchImpl::raise(int32_t id, long line, vor::ArgList arguments) const {
    cli::raiseUsage(id, CLI_KELO_SWITCH_UNIT, line, std::move(arguments), usage_);
}

void CliKeloSwitchImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(implLogger(), "CLIKeloSwitchImpl::getUserInput Entered.");
    const std::vector<std::string>& operands = cmdLine.getOperands();
    if (operands.size() > 1) operand = operands[1];
}

void CliKeloSwitchImpl::checkUsage(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(implLogger(), "CLIKeloSwitchImpl::checkUsage Entered.");
    const size_t count = cmdLine.getOperands().size();
    if (count == 0) raise(NO_OPERAND, __LINE__);
    if (count > 4) raise(cli::SURPLUS_OPERAND, __LINE__);
}

void CliKeloSwitchImpl::checkDir(const std::string& directory, const std::string& fileName,
                                 const std::string& message) const {
    if (::access(directory.c_str(), F_OK) != 0) raise(DIRECTORY_MISSING, __LINE__, {directory.c_str(), message.c_str()});
    if (fileName.empty()) return;
    const std::string path = CliKeloSwitchUtil::joinPath(directory, fileName);
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) raise(FILE_MISSING, __LINE__, {path.c_str(), message.c_str()});
}

bool CliKeloSwitchImpl::findVersion(const std::string& home, std::string& version) {
    DIR* dir = ::opendir(home.c_str());
    if (!dir) return true;
    int count = 0;
    while (count < 2) {
        const struct dirent* entry = ::readdir(dir);
        if (!entry) break;
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !isVersionName(name)) continue;
        struct stat status {};
        if (::stat(CliKeloSwitchUtil::joinPath(home, name).c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            continue;
        ++count;
        version = name;
    }
    ::closedir(dir);
    return count < 2;
}

void CliKeloSwitchImpl::requireAdministrator(const char* scriptName) const {
    if (CliKeloSwitchUtil::isAdministrator()) return;
    std::cerr << CliUtil::formatMessage(NOT_ADMINISTRATOR, {scriptName},
                                        "You must have local administrator privileges to use keloswitch.")
              << std::endl;
    cli::endProcess(1);
}

// ---- the command ----

CliKeloSwitch::CliKeloSwitch(int argc, char** argv) : CliBase(argc, argv, "keloswitch") {
    usageSpec_.flagLetters = "hV";
    usageSpec_.valueLetters = "";
    usageSpec_.usageText =
        "Usage: keloswitch [command] [-h|-V]\n       keloswitch [command] [command_option] \n\n       where "
        "'command' is:\n\n       vor         switch to a cluster environment\n       vorsolo     switch to a KELO "
        "Solo environment\n       info        report the environment in use\n";
    usageSpec_.usageId = CLI_KELO_SWITCH_USAGE_ID;
}

int CliKeloSwitch::run(bool) {
    parse();
    execute();
    return cleanup();
}

void CliKeloSwitch::getUserInput() {
    LOG4CXX_DEBUG(commandLogger(), "CLIKeloSwitch::getUserInput Entered.");
    impl_.reset(static_cast<CliKeloSwitchImpl*>(takeSubcommand(
        CLI_KELO_SWITCH_UNIT, [](const std::vector<std::string>& operands) { return operands.front(); })));
}

void CliKeloSwitch::execute() {
    runCommand(*impl_);
    // A failed switch has printed its message; it must not read as success.
    if (impl_->switchResult() < 0) cli::endProcess(1);
}
