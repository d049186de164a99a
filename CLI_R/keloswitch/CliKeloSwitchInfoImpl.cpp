// keloswitch info: which installation this process and the machine-wide
// settings run against.
#include "CLI_R/keloswitch/CliKeloSwitch.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliUtil.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <unistd.h>

#include <cstdlib>
#include <iostream>

using CliKeloSwitchUtil::joinPath;

namespace {

const int32_t CLI_KELO_SWITCH_INFO_IMPL_USAGE_ID = 50873;
const int32_t MSG_PROCESS_PRODUCT = 51004;
const int32_t MSG_SYSTEM_PRODUCT = 50896;
const int32_t MSG_CONF_FILE = 50897;
const int32_t MSG_NOT_FOUND = 50898;
const int32_t MSG_HOME = 50874;
const int32_t CLI_KELO_SWITCH_INFO_IMPL_MSG_NO_CLUSTERS = 50875;
const int32_t CLI_KELO_SWITCH_INFO_IMPL_MSG_CLUSTERS = 50876;
const int32_t CLI_KELO_SWITCH_INFO_IMPL_MSG_CLUSTER_LINE = 50877;
const char CLUSTER_PRODUCT[] = "Voralis";
const char SOLO_PRODUCT[] = "Voralis Solo Edition";

VOR_LOGGER(cliKeloSwitchInfoImplLogger, "CLI.keloswitch.CliKeloSwitchInfoImpl")

void messageLine(int32_t id, const vor::ArgList& arguments) {
    // formatMessage gets "<NULL>" as its fallback argument, and endl ends the line and flushes it.
    std::cout << CliUtil::formatMessage(id, arguments, "<NULL>") << std::endl;
}

std::string cliKeloSwitchInfoImplProcessVariable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A marker file beside the library tells the edition, not a stored setting. A marker that exists
// but cannot be read counts as absent, and the directory is then reported as the cluster product.
bool isSolo(const std::string& libraryDir) {
    return ::access(joinPath(libraryDir, keloswitch::SOLO_MARKER).c_str(), R_OK) == 0;
}

void confFileLine(const std::string& confDir) {
    // Despite its name endsWithBackslash tests for a slash: /etc/ank gets one before ank.conf,
    // /etc/ank/ does not. The named string keeps the pointer from c_str valid during the call
    // below.
    const std::string separator = CliKeloSwitchUtil::endsWithBackslash(confDir) ? "" : "/";
    messageLine(MSG_CONF_FILE, {confDir.c_str(), separator.c_str(), "ank.conf"});
}

}  // namespace

CliKeloSwitchInfoImpl::CliKeloSwitchInfoImpl() {
    usage_.flagLetters = "hVl";
    usage_.valueLetters = "";
    usage_.usageText = "Usage: keloswitch info -l \n       keloswitch info [-h] [-V]";
    usage_.usageId = CLI_KELO_SWITCH_INFO_IMPL_USAGE_ID;
}

// Unlike the two switching subcommands this one does not ask for an administrator, as it reads
// settings and writes none.
void CliKeloSwitchInfoImpl::getUserInput(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloSwitchInfoImplLogger(), "CLIKeloSwitchInfoImpl::getUserInput Entered.");
    CliKeloSwitchImpl::getUserInput(cmdLine);
    listClusters = cmdLine.hasFlag('l');
    checkUsage(cmdLine);
}

void CliKeloSwitchInfoImpl::checkUsage(CliCmdLine& cmdLine) {
    LOG4CXX_DEBUG(cliKeloSwitchInfoImplLogger(), "CLIKeloSwitchInfoImpl::checkUsage Entered.");
    CliKeloSwitchImpl::checkUsage(cmdLine);
    // The one operand allowed is the subcommand word itself, since info takes no directory.
    if (cmdLine.getOperands().size() > 1) raise(cli::SURPLUS_OPERAND, __LINE__);
}

int CliKeloSwitchInfoImpl::executeSubCmd(CliSoapProxy&) {
    // Collected before both reports, so whatever listSubKeys prints about a missing or empty
    // clusters folder comes out ahead of them. The list itself is shown at the end of
    // reportSystemEnv.
    if (listClusters) CliKeloSwitchUtil::collectClusters(clusters);
    reportProcessEnv();
    reportSystemEnv();
    // A library that is not found is a finding to print, not a failure of the command.
    return 0;
}

// Works from this process's own environment: the first PATH directory holding the library decides
// the product, and ANK_CONFDIR and KELO_HOME come from getenv.
void CliKeloSwitchInfoImpl::reportProcessEnv() {
    const std::string dir =
        CliKeloSwitchUtil::findOnProcessPath(keloswitch::RUD_LIBRARY, CliKeloSwitchUtil::PATH_SEPARATOR);
    if (dir.empty()) {
        messageLine(MSG_NOT_FOUND, {keloswitch::RUD_LIBRARY});
    } else if (!isSolo(dir)) {
        messageLine(MSG_PROCESS_PRODUCT, {CLUSTER_PRODUCT});
        confFileLine(cliKeloSwitchInfoImplProcessVariable("ANK_CONFDIR"));
    } else {
        messageLine(MSG_PROCESS_PRODUCT, {SOLO_PRODUCT});
    }
    CliUtil::printMessage(MSG_HOME, cliKeloSwitchInfoImplProcessVariable("KELO_HOME").c_str());
    std::cout << std::endl;
}

void CliKeloSwitchInfoImpl::reportSystemEnv() {
    // For an administrator this searches the stored path, for other users the PATH of the process.
    // ANK_CONFDIR and KELO_HOME below are read from the store for both.
    const std::string dir =
        CliKeloSwitchUtil::findOnSearchPath(keloswitch::RUD_LIBRARY, CliKeloSwitchUtil::PATH_SEPARATOR);
    if (dir.empty()) {
        messageLine(MSG_NOT_FOUND, {keloswitch::RUD_LIBRARY});
    } else if (!isSolo(dir)) {
        messageLine(MSG_SYSTEM_PRODUCT, {CLUSTER_PRODUCT});
        std::string confDir;
        // Returns nothing to test: if the value cannot be read, confDir stays empty and the reason
        // goes to the debug log.
        CliKeloSwitchUtil::getSystemAnkConfDir(confDir);
        confFileLine(confDir);
    } else {
        messageLine(MSG_SYSTEM_PRODUCT, {SOLO_PRODUCT});
    }
    std::string home;
    CliKeloSwitchUtil::getSystemKeloHome(home);
    CliUtil::printMessage(MSG_HOME, home.c_str());
    // clusters is filled with -l alone, so without this return an empty list would be announced to
    // users who did not ask for it.
    if (!listClusters) return;
    if (clusters.empty()) {
        std::cout << CliUtil::getMessage(CLI_KELO_SWITCH_INFO_IMPL_MSG_NO_CLUSTERS, "<NULL>") << std::endl;
        return;
    }
    std::cout << CliUtil::getMessage(CLI_KELO_SWITCH_INFO_IMPL_MSG_CLUSTERS, "<NULL>") << std::endl;
    for (const AnkClusterInfo& cluster : clusters)
        CliUtil::printMessage(CLI_KELO_SWITCH_INFO_IMPL_MSG_CLUSTER_LINE, cluster.name.c_str(), cluster.keloHome.c_str());
}
