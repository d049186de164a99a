#include "servers/repositoryService/keloDeployLib/DeployProperty.h"

#include "servers/repositoryService/keloDeployLib/DeployMessages.h"
#include "servers/repositoryService/keloDeployLib/DeployXML.h"
#include "common/logging/ErrorLog.h"
#include "base/VorException.h"
#include "common/logging/VorTraceDebugger.h"
#include "servers/repositoryService/keloDeployLib/deployutils.h"
#include "base/VorLogger.h"

#include <log4cxx/level.h>

#include <cstdlib>
#include <exception>
#include <memory>

namespace deployment {

namespace {

const char* const DEPLOY_PROPERTY_UNIT = "DplDeployProperty";

VOR_LOGGER(deployPropertyLogger, "CLI.dpl.download.DeployProperty")

std::string str(const ACE_CString& text) { return std::string(text.c_str(), text.length()); }

bool isPath(const ACE_CString& name) { return !deployutils::compareNoCase(name, "PATH"); }

}  // namespace

void DeployProperty::init(const ACE_CString& descriptorPath, const ACE_CString& resourceName,
                          const ACE_CString& moduleDirectory) {
    VorTraceDebugger trace(deployPropertyLogger(), "DeployProperty::init()");
    descriptor_ = "";
    if (deployutils::readFileToString(descriptorPath, descriptor_) != 0) descriptor_ = "";
    resourceName_ = resourceName;
    moduleDirectory_ = moduleDirectory;
}

int DeployProperty::parse() {
    static const char* const scope = "DeployProperty::parse()";
    VorTraceDebugger trace(deployPropertyLogger(), scope);
    if (descriptor_.length() == 0) return 0;
    int result = vor::runGuarded(DEPLOY_PROPERTY_UNIT, __LINE__, [&] {
        DeployXML reader(this);
        return reader.parse(descriptor_);
    });
    if (result < 0) {
        std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
        if (error) vor::logError(deployPropertyLogger(), log4cxx::Level::getError(), *error);
        result = PARSE_FAILED;
    }
    addEnv("PATH", moduleDirectory_, 1, true);
    addEnv("PATH", moduleDirectory_, 0, true);
    return result;
}

bool DeployProperty::checkPlatform(ACE_CString name) {
    static const char* const scope = "DeployProperty::checkPlatform()";
    VorTraceDebugger trace(deployPropertyLogger(), scope);
    LOG4CXX_DEBUG(deployPropertyLogger(), scope << ": Specified resource is <" << resourceName_.c_str() << ">.");
    if (name != resourceName_) return false;
    LOG4CXX_DEBUG(deployPropertyLogger(), scope << ": Found a match for resource: " << name.c_str());
    return true;
}

void DeployProperty::getInstallCommand(ACE_CString& command, int& timeout, ACE_CString& successCodes) const {
    command = install_.line;
    timeout = install_.timeout;
    successCodes = install_.successCodes;
}

void DeployProperty::getUninstallCommand(ACE_CString& command, int& timeout, ACE_CString& successCodes) const {
    command = uninstall_.line;
    timeout = uninstall_.timeout;
    successCodes = uninstall_.successCodes;
}

void DeployProperty::setCommand(Command& command, const ACE_CString& line, const ACE_CString& timeout,
                                const ACE_CString& successCodes) {
    command.line = deployutils::replaceEnvStrings(line);
    command.timeout = std::atoi(timeout.c_str());
    command.successCodes = successCodes;
}

void DeployProperty::setInstallCommand(const ACE_CString& command, const ACE_CString& timeout,
                                       const ACE_CString& successCodes) {
    VorTraceDebugger trace(deployPropertyLogger(), "DeployProperty::setInstallCommand()");
    setCommand(install_, command, timeout, successCodes);
}

void DeployProperty::setUninstallCommand(const ACE_CString& command, const ACE_CString& timeout,
                                         const ACE_CString& successCodes) {
    VorTraceDebugger trace(deployPropertyLogger(), "DeployProperty::setUninstallCommand()");
    setCommand(uninstall_, command, timeout, successCodes);
}

void DeployProperty::addEnv(const ACE_CString& name, const ACE_CString& value, int section, bool merge) {
    VorTraceDebugger trace(deployPropertyLogger(), "DeployProperty::addEnv()");
    ACE_CString expanded = deployutils::replaceEnvStrings(value);
    Variables& variables = section == 1 ? installEnv_ : uninstallEnv_;
    if (!merge) {
        if (isPath(name))
            pathAddition_ = expanded;
        else
            variables.emplace(str(name), str(expanded));
        return;
    }
    // PATH entries join with ":" on this platform.
    if (isPath(name) && pathAddition_.length() > 0) expanded += ":" + pathAddition_;
    variables[str(name)] = str(expanded);
}

void DeployProperty::setupEnvironment(int section) {
    static const char* const scope = "DeployProperty::setupEnvironment()";
    VorTraceDebugger trace(deployPropertyLogger(), scope);
    const Variables& variables = section == 1 ? installEnv_ : uninstallEnv_;
    for (const auto& variable : variables) {
        std::string value = variable.second;
        if (isPath(variable.first.c_str())) {
            if (initialPath_.length() == 0) {
                const char* path = std::getenv("PATH");
                initialPath_ = path ? path : "";
            }
            if (initialPath_.length() > 0) value += ":" + str(initialPath_);
        }
        // setenv keeps its own copy, which outlives this object as it must.
        ::setenv(variable.first.c_str(), value.c_str(), 1);
        const std::string entry = variable.first + "=" + value;
        setVariables_[variable.first] = entry;
        LOG4CXX_DEBUG(deployPropertyLogger(), scope << ": Environment: " << entry);
    }
}

bool DeployProperty::isCodeInToken(const ACE_CString& token, int32_t code) {
    static const char* const scope = "DeployProperty::isCodeInToken()";
    VorTraceDebugger trace(deployPropertyLogger(), scope);
    if (token.length() == 0) return false;
    bool result;
    const ACE_CString::size_type colon = token.find(':');
    if (colon != ACE_CString::npos) {
        const int32_t first = std::atoi(token.substring(0, colon).c_str());
        const int32_t second = std::atoi(token.substring(colon + 1).c_str());
        result = code >= std::min(first, second) && code <= std::max(first, second);
    } else {
        result = code == std::atoi(token.c_str());
    }
    LOG4CXX_DEBUG(deployPropertyLogger(), scope << ": Check if code " << code << " is in token: " << token.c_str()
                                  << " result: " << (result ? 1 : 0));
    return result;
}

bool DeployProperty::isCodeInCodes(const ACE_CString& codes, int32_t code) {
    static const char* const scope = "DeployProperty::isCodeInCodes()";
    VorTraceDebugger trace(deployPropertyLogger(), scope);
    if (codes.length() == 0) return true;
    std::string rest = str(codes);
    const bool invert = rest[0] == '^';
    if (invert) rest.erase(0, 1);
    if (rest.empty()) return true;
    bool found = false;
    size_t begin = 0;
    while (!found) {
        const size_t comma = rest.find(',', begin);
        const std::string token = rest.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        found = isCodeInToken(token.c_str(), code);
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    const bool result = invert ? !found : found;
    LOG4CXX_DEBUG(deployPropertyLogger(), scope << ": Check if code " << code << " is in list: " << codes.c_str()
                                  << " result: " << (result ? 1 : 0));
    return result;
}

}  // namespace deployment
