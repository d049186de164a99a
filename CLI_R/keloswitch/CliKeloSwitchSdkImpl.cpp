// keloswitch vorsolo: the host runs against a Solo installation.
#include "CLI_R/keloswitch/CliKeloSwitch.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdlib>
#include <iostream>

using CliKeloSwitchUtil::joinPath;

namespace {

const int32_t CLI_KELO_SWITCH_SDK_IMPL_USAGE_ID = 50872;
const int32_t CLI_KELO_SWITCH_SDK_IMPL_NO_HOME = 50879;
const int32_t CLI_KELO_SWITCH_SDK_IMPL_SEVERAL_KELO_VERSIONS = 51005;
const int32_t CLI_KELO_SWITCH_SDK_IMPL_MSG_SOLO_HOME = 50882;
const int32_t CLI_KELO_SWITCH_SDK_IMPL_MSG_SWITCHED = 50886;
const int32_t CLI_KELO_SWITCH_SDK_IMPL_MSG_SWITCH_FAILED = 50889;

VOR_LOGGER(cliKeloSwitchSdkImplLogger, "CLI.keloswitch.CliKeloSwitchSdkImpl")

}  // namespace

CliKeloSwitchSdkImpl::CliKeloSwitchSdkImpl() {
    usage_.flagLetters = "hV";
    // -v and -b take a value. The home directory is an operand here and not an option as in the
    // vor subcommand.
    usage_.valueLetters = "vb";
    usage_.usageText =
        "Usage: keloswitch vorsolo [kelo_home_dir] [-v version] [-b binary_type]\n       keloswitch vorsolo [-h|-V]";
    usage_.usageId = CLI_KELO_SWITCH_SDK_IMPL_USAGE_ID;
}

void CliKeloSwitchSdkImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloSwitchSdkImplLogger(), "CLIKeloSwitchSdkImpl::getUserInput Entered.");
    requireAdministrator("vorsoloenv.sh");
    CliKeloSwitchImpl::getUserInput(cmdLine);
    cmdLine.getOptionValue('v', keloVersion);
    cmdLine.getOptionValue('b', binaryType);
    // Must come last, since checkUsage treats an empty keloVersion or binaryType as not given and
    // fills it in.
    checkUsage(cmdLine);
}

void CliKeloSwitchSdkImpl::checkUsage(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloSwitchSdkImplLogger(), "CLIKeloSwitchSdkImpl::checkUsage Entered.");
    CliKeloSwitchImpl::checkUsage(cmdLine);
    const std::vector<std::string>& operands = cmdLine.getOperands();
    if (operands.size() > 2) raise(cli::SURPLUS_OPERAND, __LINE__);
    // With two operands the second is the home directory. With fewer, KELO_HOME of the process is
    // used, and an unset variable becomes an empty home that is refused below.
    if (operands.size() == 2) {
        keloHome = operands[1];
    } else {
        const char* home = std::getenv("KELO_HOME");
        keloHome = home ? home : "";
    }
    if (keloHome.empty()) raise(CLI_KELO_SWITCH_SDK_IMPL_NO_HOME, __LINE__);
    const std::string message =
        CliUtil::getMessage(CLI_KELO_SWITCH_SDK_IMPL_MSG_SOLO_HOME, "The specified directory is not a valid VoralisSolo installatiaon directory.");
    checkDir(keloHome, "", message);
    checkDir(joinPath(keloHome, "conf"), "ank.conf", message);
    // A version from -v is used as it stands. Otherwise findVersion looks in the home, false is
    // reported as several versions, and an empty result falls back to 4.0.
    if (keloVersion.empty()) {
        if (!findVersion(keloHome, keloVersion)) raise(CLI_KELO_SWITCH_SDK_IMPL_SEVERAL_KELO_VERSIONS, __LINE__);
        if (keloVersion.empty()) keloVersion = "4.0";
    }
    if (binaryType.empty()) binaryType = keloswitch::DEFAULT_BINARY_TYPE;
    // For home /opt/k and version 4.0 this is /opt/k/4.0/ followed by the binary type and a slash,
    // so the names below are simply appended.
    const std::string base = joinPath(keloHome, keloVersion) + "/" + binaryType + "/";
    keloEtcDir = base + "etc";
    keloLibDir = base + "lib";
    keloBinDir = base + "bin";
    checkDir(keloLibDir, keloswitch::RUD_LIBRARY, message);
    checkDir(keloEtcDir, "", message);
    checkDir(keloBinDir, "", message);
    // This directory is not put on the path: executeSubCmd takes it off. The vor subcommand uses
    // the same place as its default library directory when it runs on a Solo home, so an earlier
    // switch may have put it there.
    ankLibInSolo = base + "ank_lib";
    checkDir(ankLibInSolo, "", message);
}

int CliKeloSwitchSdkImpl::executeSubCmd(CliSoapProxy&) {
    LOG4CXX_DEBUG(cliKeloSwitchSdkImplLogger(), "CLIKeloSwitchSdkImpl::executeSubCmd Entered.");
    std::string path;
    int result = -1;
    // A stored path that cannot be read stops the switch before anything is written.
    if (CliKeloSwitchUtil::getSystemPath(path) == CliKeloSwitchUtil::STORE_OK) {
        // The cluster settings go first, then the Solo ones are written. The results of both
        // removals are ignored, because a host that was not set up for a cluster has no
        // ANK_CONFDIR and rmAnkConfEnv then reports not found.
        CliKeloSwitchUtil::rmAnkConfEnv();
        CliKeloSwitchUtil::rmAnkLibEnv(ankLibInSolo, CliKeloSwitchUtil::PATH_SEPARATOR);
        // Reads the stored path again and so starts from the one rmAnkLibEnv has just written. Its
        // result alone decides the outcome.
        result = CliKeloSwitchUtil::switchSdkEnv(keloHome, keloLibDir, keloEtcDir, keloBinDir);
    }
    if (result != 0)
        std::cout << CliUtil::getMessage(CLI_KELO_SWITCH_SDK_IMPL_MSG_SWITCH_FAILED, "<NULL>") << std::endl;
    else
        CliUtil::printMessage(CLI_KELO_SWITCH_SDK_IMPL_MSG_SWITCHED, keloHome.c_str());
    switchResult_ = result;
    return result;
}
