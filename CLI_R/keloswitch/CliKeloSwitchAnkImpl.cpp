// keloswitch vor: the host runs against a cluster installation.
#include "CLI_R/keloswitch/CliKeloSwitch.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliProcess.h"
#include "CLI_R/common/CliUtil.h"

#include "base/VorErrorInfo.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <sys/stat.h>

#include <cstdlib>
#include <iostream>

using CliKeloSwitchUtil::joinPath;

namespace {

// Some of these ids go to raise as error codes, others to the message lookup. 50879, 50882 and
// 51005 are also used by the vorsolo subcommand and 50875 to 50877 by info, so a changed text has
// to fit both users.
const int32_t CLI_KELO_SWITCH_ANK_IMPL_USAGE_ID = 50871;
const int32_t CLI_KELO_SWITCH_ANK_IMPL_NO_HOME = 50879;
const int32_t HOMES_EXCLUSIVE = 50895;
const int32_t NOT_AN_INSTALLATION = 51006;
const int32_t SEVERAL_ANK_VERSIONS = 51007;
const int32_t CLI_KELO_SWITCH_ANK_IMPL_SEVERAL_KELO_VERSIONS = 51005;
const int32_t SEVERAL_PERF_VERSIONS = 51036;
const int32_t MSG_ANK_HOME = 50881;
const int32_t CLI_KELO_SWITCH_ANK_IMPL_MSG_SOLO_HOME = 50882;
const int32_t MSG_ANY_HOME = 50892;
const int32_t MSG_CLUSTER_UNKNOWN = 50883;
const int32_t MSG_CLUSTER_NO_HOME = 50884;
const int32_t CLI_KELO_SWITCH_ANK_IMPL_MSG_SWITCHED = 50885;
const int32_t CLI_KELO_SWITCH_ANK_IMPL_MSG_SWITCH_FAILED = 50888;
const int32_t CLI_KELO_SWITCH_ANK_IMPL_MSG_NO_CLUSTERS = 50875;
const int32_t CLI_KELO_SWITCH_ANK_IMPL_MSG_CLUSTERS = 50876;
const int32_t CLI_KELO_SWITCH_ANK_IMPL_MSG_CLUSTER_LINE = 50877;

VOR_LOGGER(cliKeloSwitchAnkImplLogger, "CLI.keloswitch.CliKeloSwitchAnkImpl")

bool fileExists(const std::string& path) {
    // stat follows links and also succeeds for a directory. A path that cannot be reached counts
    // as absent.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

std::string cliKeloSwitchAnkImplProcessVariable(const char* name) {
    // getenv gives null for an unset variable, and a string must not be built from null. Unset and
    // empty look the same to the caller.
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

CliKeloSwitchAnkImpl::CliKeloSwitchAnkImpl() {
    usage_.flagLetters = "hV";
    // Each letter that getUserInput reads with getOptionValue stands here, so a new option needs
    // an entry in this list, a read there and a word in the usage text.
    usage_.valueLetters = "esnclv";
    usage_.usageText =
        "Usage: keloswitch vor [-e ank_home_dir] [-s kelo_home_dir] [-v version] [-c ank_conf_dir] [-l "
        "ank_lib_dir]\n       keloswitch vor -n ank_cluster_name\n       keloswitch vor [-h] [-V]";
    usage_.usageId = CLI_KELO_SWITCH_ANK_IMPL_USAGE_ID;
}

// requireAdministrator runs before any option is read. The fields must be filled before checkUsage
// is called, because it decides by them together with the operands.
void CliKeloSwitchAnkImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloSwitchAnkImplLogger(), "CLIKeloSwitchAnkImpl::getUserInput Entered.");
    requireAdministrator("vorclientenv.sh");
    CliKeloSwitchImpl::getUserInput(cmdLine);
    cmdLine.getOptionValue('e', ankHome);
    cmdLine.getOptionValue('s', keloHome);
    cmdLine.getOptionValue('v', keloVersion);
    cmdLine.getOptionValue('n', clusterName);
    cmdLine.getOptionValue('c', ankConfDir);
    cmdLine.getOptionValue('l', ankLibDir);
    checkUsage(cmdLine);
}

// Turns options, operands and environment into the full set of directories executeSubCmd needs.
// The order matters: find the home, settle the versions, derive the directories from both, then
// check them. With a cluster name it returns early and derives nothing, because the store supplies
// the directories later.
void CliKeloSwitchAnkImpl::checkUsage(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloSwitchAnkImplLogger(), "CLIKeloSwitchAnkImpl::checkUsage Entered.");
    CliKeloSwitchImpl::checkUsage(cmdLine);
    const std::vector<std::string>& operands = cmdLine.getOperands();
    operandCount_ = operands.size();
    if (!clusterName.empty()) {
        if (ankHome.empty() && keloHome.empty() && ankLibDir.empty() && ankConfDir.empty()) return;
        raise(cli::SURPLUS_OPERAND, __LINE__);
    }
    if (!ankHome.empty() && !keloHome.empty()) raise(HOMES_EXCLUSIVE, __LINE__);
    if ((!ankHome.empty() || !keloHome.empty()) && operandCount_ > 1) raise(cli::SURPLUS_OPERAND, __LINE__);
    if (ankHome.empty() && keloHome.empty()) {
        if (operandCount_ > 2) raise(cli::SURPLUS_OPERAND, __LINE__);
        // The directory is operands[1], so a count of 1 means none was given and the environment
        // is tried further down. A file tells the kind of installation: if
        // /opt/v/kernel/conf/ank.conf exists, /opt/v becomes ankHome; failing that,
        // /opt/v/conf/rud_resource.conf makes it keloHome.
        if (operandCount_ == 2) {
            const std::string& d = operands[1];
            if (fileExists(d + "/kernel/conf/ank.conf"))
                ankHome = d;
            else if (fileExists(d + "/conf/rud_resource.conf"))
                keloHome = d;
            else
                raise(NOT_AN_INSTALLATION, __LINE__);
        }
    }
    if (!ankHome.empty()) {
        // For ankHome /opt/v this gives /opt/v/kelo and /opt/v/perf. From here on keloHome is set
        // in both cases, so the code below tells a cluster installation by a non-empty ankHome.
        keloHome = joinPath(ankHome, "kelo");
        perfDir = joinPath(ankHome, "perf");
    } else if (!keloHome.empty()) {
        // Set just for a home named by option or operand. A home taken from KELO_HOME may be of
        // either kind, so it gets the wider message below.
        solo_ = true;
    } else {
        keloHome = cliKeloSwitchAnkImplProcessVariable("KELO_HOME");
    }
    if (keloHome.empty()) raise(CLI_KELO_SWITCH_ANK_IMPL_NO_HOME, __LINE__);

    if (!ankHome.empty() && !findVersion(ankHome, ankVersion)) raise(SEVERAL_ANK_VERSIONS, __LINE__);
    // A version given with -v skips the search. A false result is reported as several versions,
    // while a search that succeeds but leaves the version empty gets a default further down.
    if (keloVersion.empty() && !findVersion(keloHome, keloVersion)) raise(CLI_KELO_SWITCH_ANK_IMPL_SEVERAL_KELO_VERSIONS, __LINE__);
    // A 3.x version such as 3.2 uses perf/common. Comparing from position 0 is valid on an empty
    // string too, so a version still undecided does not throw here. Without ankHome there is no
    // perfDir and the search is skipped.
    if (keloVersion.compare(0, 2, "3.") == 0)
        perfVersion = "common";
    else if (perfVersion.empty() && !perfDir.empty() && !findVersion(perfDir, perfVersion))
        raise(SEVERAL_PERF_VERSIONS, __LINE__);
    // The defaults have to follow the searches: a keloVersion or perfVersion filled in earlier
    // would keep findVersion from being asked.
    if (ankVersion.empty()) ankVersion = "1.2";
    if (keloVersion.empty()) keloVersion = "4.0";
    if (perfVersion.empty()) perfVersion = "1.2";

    std::string message;
    if (!ankHome.empty()) {
        message = CliUtil::getMessage(MSG_ANK_HOME, "The specified directory is not a valid Voralis installation directory.");
        checkDir(ankHome, "", message);
    } else if (solo_) {
        message = CliUtil::getMessage(CLI_KELO_SWITCH_ANK_IMPL_MSG_SOLO_HOME,
                                      "The specified directory is not a valid VoralisSolo installatiaon directory.");
    } else {
        message = CliUtil::getMessage(
            MSG_ANY_HOME, "The specified directory is not a valid Voralis or VoralisSolo installation directory.");
    }
    checkDir(keloHome, "", message);

    const std::string binaryType = keloswitch::DEFAULT_BINARY_TYPE;
    // A directory from -l wins. Otherwise ankHome /opt/v with version 1.2 gives /opt/v/1.2/lib,
    // while keloHome /opt/k with version 4.0 gives /opt/k/4.0/, then the binary type, then
    // /ank_lib.
    if (ankLibDir.empty())
        ankLibDir = !ankHome.empty() ? joinPath(ankHome, ankVersion + "/lib")
                                     : joinPath(keloHome, keloVersion + "/" + binaryType + "/ank_lib");
    if (!ankHome.empty()) {
        const std::string versionDir = joinPath(ankHome, "kelo/" + keloVersion + "/" + binaryType);
        // These lie under keloHome, which is ankHome/kelo here. keloEtcDir is not set in this
        // branch, and switchAnkEnv passes over an empty directory.
        keloBinDir = versionDir + "/bin";
        keloLibDir = versionDir + "/lib";
        perfBinDir = perfDir + "/" + perfVersion + "/bin";
        ankBinDir = joinPath(ankHome, ankVersion + "/bin");
        checkDir(perfBinDir, "", message);
        checkDir(ankBinDir, "", message);
    } else {
        const std::string versionDir = joinPath(keloHome, keloVersion + "/" + binaryType);
        keloBinDir = versionDir + "/bin";
        keloLibDir = versionDir + "/lib";
        keloEtcDir = versionDir + "/etc";
        checkDir(keloEtcDir, "", message);
    }
    if (ankConfDir.empty()) ankConfDir = !ankHome.empty() ? joinPath(ankHome, "kernel/conf") : joinPath(keloHome, "conf");
    checkDir(ankConfDir, "ank.conf", message);
    checkDir(ankLibDir, keloswitch::RUD_LIBRARY, message);
    checkDir(keloBinDir, "", message);
    checkDir(keloLibDir, "", message);
}

// Shows name and configuration directory of each stored cluster. The info subcommand fills the
// same message with the kelo home instead.
void CliKeloSwitchAnkImpl::printClusterList() {
    std::vector<AnkClusterInfo> clusters;
    CliKeloSwitchUtil::collectClusters(clusters);
    if (clusters.empty()) {
        std::cout << CliUtil::getMessage(CLI_KELO_SWITCH_ANK_IMPL_MSG_NO_CLUSTERS, "<NULL>") << std::endl;
        return;
    }
    std::cout << CliUtil::getMessage(CLI_KELO_SWITCH_ANK_IMPL_MSG_CLUSTERS, "<NULL>") << std::endl;
    for (const AnkClusterInfo& cluster : clusters)
        CliUtil::printMessage(CLI_KELO_SWITCH_ANK_IMPL_MSG_CLUSTER_LINE, cluster.name.c_str(), cluster.confDir.c_str());
}

int CliKeloSwitchAnkImpl::executeSubCmd(CliSoapProxy&) {
    LOG4CXX_DEBUG(cliKeloSwitchAnkImplLogger(), "CLIKeloSwitchAnkImpl::executeSubCmd Entered.");
    if (!clusterName.empty()) {
        AnkClusterInfo info;
        // A cluster that is stored without ANK_CONFDIR or ANK_LIBDIR fails here as well, not just
        // a name that has no file.
        if (CliKeloSwitchUtil::getClusterInfo(clusterName, info) != 0) {
            CliUtil::printMessage(MSG_CLUSTER_UNKNOWN, clusterName.c_str());
            printClusterList();
            cli::endProcess(-1);
        }
        keloHome = info.keloHome;
        if (!keloHome.empty()) {
            // The store gives home, library and configuration directory. checkUsage returned
            // before setting the bin, etc and perf directories, so switchAnkEnv has just the
            // library directory to move to the front.
            ankLibDir = info.libDir;
            ankConfDir = info.confDir;
        } else {
            CliUtil::printMessage(MSG_CLUSTER_NO_HOME, clusterName.c_str());
        }
    }
    int r1 = 0;
    // Starts as a failure, so a run that does not reach the ANK_CONFDIR write is not taken for a
    // success.
    int r2 = -1;
    std::string path;
    // A stored path that cannot be read stops the switch before anything is written.
    if (CliKeloSwitchUtil::getSystemPath(path) != CliKeloSwitchUtil::STORE_OK) {
        r1 = -1;
    } else {
        r1 = vor::runGuarded("CliKeloSwitchAnkImpl.cpp", __LINE__, [&]() -> int32_t {
            // The last argument decides where ankLibDir lands: behind the other moved directories
            // for a cluster home, in front of them otherwise.
            const int result = CliKeloSwitchUtil::switchAnkEnv(keloHome, ankLibDir, keloBinDir, keloEtcDir, keloLibDir,
                                                              perfBinDir, ankBinDir, !ankHome.empty());
            r2 = CliKeloSwitchUtil::setSystemAnkConfDir(ankConfDir);
            if (r2 == 0) {
                const std::string confFile = ankConfDir + "/ank.conf";
                std::cout << CliUtil::formatMessage(CLI_KELO_SWITCH_ANK_IMPL_MSG_SWITCHED, {confFile.c_str(), keloHome.c_str()},
                                                    "Successfully switched to grid environment.")
                          << std::endl;
            }
            return result;
        });
    }
    // The failure message also when only the ANK_CONFDIR write failed: no
    // failure passes without a word.
    if (r1 < 0 || r2 != 0) {
        std::cerr << CliUtil::getMessage(CLI_KELO_SWITCH_ANK_IMPL_MSG_SWITCH_FAILED, "<NULL>");
        // The unique_ptr takes over the error object and frees it. Without one, the general text
        // above stands alone on the line.
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        // Just the low 24 bits of the code serve as message id: 0x0100C6B7 becomes 0xC6B7, which
        // is 50871.
        if (error) std::cerr << CliUtil::formatMessage(error->getCode() & 0xffffff, error->getArguments(), "");
        std::cerr << std::endl;
    }
    // Any failed write is a failed switch.
    switchResult_ = r1 < 0 || r2 != 0 ? -1 : 0;
    return r2;
}
