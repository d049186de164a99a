// deployutils: the directories and values of the environment, and process trees.
#include "servers/repositoryService/keloDeployLib/deployutils.h"

#include "servers/repositoryService/keloDeployLib/DeployUtilsSupport.h"
#include "base/KeloI18n.h"
#include "common/process/KillChildProcesses.h"
#include "common/logging/VorTraceDebugger.h"
#include "solo/librud/rud.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace deployutils {

using support::logger;
using support::pathExists;
using support::str;

namespace {

// Substitutions of one replaceEnvStrings call: a value that holds its own
// reference would otherwise be expanded for ever.
const int MAX_SUBSTITUTIONS = 64;

ACE_CString environment(const char* name) {
    const char* value = std::getenv(name);
    return ACE_CString(value ? value : "");
}

bool unset(const ACE_CString& value) { return value.length() == 0 || value[0] == '$'; }

bool writable(const ACE_CString& path) { return path.length() > 0 && ::access(path.c_str(), W_OK) == 0; }

// The text up to its last separator; empty when that lies at position 0 or
// there is none.
std::string cutLastLevel(const std::string& path) {
    const size_t separator = support::lastSeparator(path);
    return separator == std::string::npos || separator == 0 ? std::string() : path.substr(0, separator);
}

std::string trimmedFrom(const std::string& line, size_t position) {
    while (position < line.size() && (line[position] == ' ' || line[position] == '\t')) ++position;
    return line.substr(position);
}

}  // namespace

ACE_CString getAnkLocalTop() {
    VorTraceDebugger trace(logger(), "deployutils::getAnkLocalTop()");
    ACE_CString value = environment("ANK_TOP");
    bool fallback = false;
    if (unset(value)) {
        fallback = true;
        value = environment("ANK_LOCAL_CONFDIR");
        if (unset(value)) value = environment("ANK_BINDIR");
    }
    if (value.length() > 0 && value[0] == '$') value = "";
    LOG4CXX_DEBUG(logger(), "ANK dir from environment " << value.c_str());
    if (fallback) value = cutLastLevel(cutLastLevel(str(value))).c_str();
    LOG4CXX_DEBUG(logger(), "ANK local top " << value.c_str());
    if (value.length() > 0 && !pathExists(value)) {
        LOG4CXX_DEBUG(logger(), "ANK directory doesn't exist.");
        return ACE_CString();
    }
    return value;
}

void setAnkTop() {
    VorTraceDebugger trace(logger(), "deployutils::setAnkTop()");
    const ACE_CString top = getAnkLocalTop();
    if (top.length() == 0 || top == environment("ANK_TOP")) return;
    LOG4CXX_DEBUG(logger(), "Setting ANK top to ANK_TOP=" << top.c_str());
    // setenv copies: a putenv of a temporary text would leave the
    // environment pointing at freed memory.
    ::setenv("ANK_TOP", top.c_str(), 1);
}

void setKeloHome() {
    VorTraceDebugger trace(logger(), "deployutils::setKeloHome()");
    const ACE_CString remembered = environment("KELO_HOME");
    ACE_CString home = remembered;
    if (home.length() == 0) {
        const ACE_CString top = getAnkLocalTop();
        home = top.length() > 0 ? top + "/kelo" : ACE_CString();
    }
    if (home.length() > 0 && !pathExists(home)) home = "";
    if (home.length() == 0 || home == remembered) return;
    LOG4CXX_DEBUG(logger(), "Setting KELO_HOME to KELO_HOME=" << home.c_str());
    ::setenv("KELO_HOME", home.c_str(), 1);
}

ACE_CString getAnkRootDir() {
    VorTraceDebugger trace(logger(), "deployutils::getAnkRootDir()");
    ACE_CString root = getAnkLocalTop();
    if (root.length() > 0) root += "/wardo/bax";
    if (!pathExists(root)) root = "";
    if (root.length() == 0) LOG4CXX_DEBUG(logger(), "KELO_HOME directory doesn't exist.");
    return root;
}

ACE_CString getRootDir() {
    VorTraceDebugger trace(logger(), "deployutils::getRootDir()");
    ACE_CString root = environment("KELO_HOME");
    if (root.length() > 0 && !pathExists(root)) root = "";
    if (root.length() == 0) {
        ACE_CString text;
        if (KeloI18n::instance()->i18n(87021, text) != 0 || text.length() == 0) text = "ERROR";
        LOG4CXX_ERROR(logger(), text.c_str());
    }
    return root;
}

ACE_CString getTempDir() {
    VorTraceDebugger trace(logger(), "deployutils::getTempDir()");
    // Linux adaptation: the system's temporary directory is TMPDIR, else /tmp.
    ACE_CString temp = environment("TMPDIR");
    if (temp.length() == 0) temp = "/tmp";
    if (temp[temp.length() - 1] != '/') temp += "/";
    if (!writable(temp)) temp = "";
    if (temp.length() == 0) {
        const ACE_CString root = getRootDir();
        if (root.length() > 0) temp = root + "/deploy";
        if (!writable(temp)) temp = "";
    }
    return temp;
}

void setToolsPath() { VorTraceDebugger trace(logger(), "deployutils::setToolsPath()"); }

ACE_CString getQrtConf() {
    VorTraceDebugger trace(logger(), "deployutils::getQrtConf()");
    ACE_CString folder = environment("QRT_ENVDIR");
    if (folder.length() == 0) {
        folder = environment("ANK_TOP") + "/qrt/conf";
        if (!pathExists(folder)) folder = "/etc";
    }
    return folder + "/qrt.conf";
}

ACE_CString getQrtEnvValue(const ACE_CString& key) {
    VorTraceDebugger trace(logger(), "deployutils::getQrtEnvValue()");
    const std::string name = str(key);
    if (name.empty()) return ACE_CString();
    for (const ACE_CString& text : readLinesFromFile(getQrtConf())) {
        const std::string line = trimmedFrom(str(text), 0);
        if (line.empty() || line[0] == '#') continue;
        const size_t at = line.find(name);
        if (at == std::string::npos) continue;
        // The first line that holds the key decides.
        std::string rest = trimmedFrom(line, at + name.size());
        if (rest.empty() || rest[0] != '=') return ACE_CString();
        std::string value = trimmedFrom(rest, 1);
        if (!value.empty() && value.front() == '"') value.erase(0, 1);
        if (!value.empty() && value.back() == '"') value.pop_back();
        return ACE_CString(value.c_str());
    }
    return ACE_CString();
}

ACE_CString getQrtLogDir() {
    VorTraceDebugger trace(logger(), "deployutils::getQrtLogDir()");
    // Linux adaptation: there is no registry to fall back on.
    return getQrtEnvValue("QRT_LOGDIR");
}

ACE_CString getEnvValue(const ACE_CString& name) {
    VorTraceDebugger trace(logger(), "deployutils::getEnvValue()");
    ACE_CString value;
    if (name == "QRT_LOGDIR") value = getQrtLogDir();
    if (value.length() == 0) {
        char* parameter = rud_getconfparam(name.c_str(), 0);
        if (parameter) value = parameter;
        rud_free_string(&parameter);
    }
    if (value.length() == 0) value = environment(name.c_str());
    return value;
}

ACE_CString replaceEnvStrings(const ACE_CString& text) {
    VorTraceDebugger trace(logger(), "deployutils::replaceEnvStrings()");
    std::string result = str(text);
    size_t open = result.find("${");
    size_t close = result.find('}');
    int substitutions = 0;
    while (open != std::string::npos && close != std::string::npos && close > open) {
        if (substitutions == MAX_SUBSTITUTIONS) {
            LOG4CXX_DEBUG(logger(), "Substitutions stopped after " << MAX_SUBSTITUTIONS << " in " << text.c_str());
            return text;
        }
        const std::string name = result.substr(open + 2, close - open - 2);
        result.replace(open, close - open + 1, str(getEnvValue(name.c_str())));
        ++substitutions;
        open = result.find("${");
        close = result.find('}');
    }
    if (!result.empty() && result != str(text))
        LOG4CXX_DEBUG(logger(), "Substitutions " << text.c_str() << " " << result << ".");
    return ACE_CString(result.c_str());
}

int32_t killChildProcesses(int32_t pid) {
    VorTraceDebugger trace(logger(), "deployutils::killChildProcesses()");
    if (pid == -1) return 0;
    std::vector<int32_t> descendants;
    if (listDescendantProcesses(pid, descendants) != 0) return DEPLOY_FAILED;
    // A forced end at once, as for a timed-out install command.
    for (int32_t descendant : descendants) ::kill(descendant, SIGKILL);
    return 0;
}

int outputFileToLog(const ACE_CString& path) {
    VorTraceDebugger trace(logger(), "deployutils::outputFileToLog()");
    bool failed = false;
    for (const ACE_CString& line : readLinesFromFile(path, &failed))
        LOG4CXX_DEBUG(logger(), "deployutils::outputFileToLog(): " << line.c_str());
    // Not read whole: the caller keeps the file rather than lose its rest.
    return failed ? -1 : 0;
}

int appendAppLog(const ACE_CString& path) {
    VorTraceDebugger trace(logger(), "deployutils::appendAppLog()");
    if (!pathExists(path)) return 0;
    const int result = outputFileToLog(path);
    if (result >= 0) deleteFile(path);
    return result;
}

}  // namespace deployutils
