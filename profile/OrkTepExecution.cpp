#include "profile/OrkTepExecution.h"

#include "profile/ProfileReading.h"
#include "base/VorException.h"

namespace {

// What a host type gets when the profile leaves a setting out; null where
// the host type takes no such variable.
struct HostTypeDefaults {
    const char* hostType;
    const char* machineType;  // ANK_MACHINE_TYPE
    const char* preload;      // LD_PRELOAD
    const char* startCmd;
    const char* path;         // PATH
    const char* libraryPath;  // LD_LIBRARY_PATH
};

const char* const VERSIONED_START_CMD = "${KELO_HOME}/${VERSION_NUM}/${ANK_MACHINE_TYPE}/etc/tep";
const char* const VERSIONED_LIB = "${KELO_HOME}/${VERSION_NUM}/${ANK_MACHINE_TYPE}/lib";
const char* const VERSIONED_LIBS =
    "${KELO_HOME}/${VERSION_NUM}/${ANK_MACHINE_TYPE}/lib:${KELO_HOME}/${VERSION_NUM}/${ANK_MACHINE_TYPE}/lib64";

const HostTypeDefaults HOST_TYPES[] = {
    {"NTX86", "win32-vc7", nullptr, VERSIONED_START_CMD, VERSIONED_LIB, VERSIONED_LIBS},
    {"NTX64", "w2k3_x64-vc7-psdk", nullptr, VERSIONED_START_CMD, VERSIONED_LIB, VERSIONED_LIBS},
    {"SOL64", nullptr, "/usr/lib/libCstd.so.1", VERSIONED_START_CMD, VERSIONED_LIB, VERSIONED_LIBS},
    // The single-host stack keeps its programs in bin and its libraries in
    // lib of the stack folder. A PATH naming library folders would hide the
    // system's programs from the instance manager; Linux finds libraries
    // through LD_LIBRARY_PATH.
    {OrkTepExecution::LINUX_HOST_TYPE, nullptr, nullptr, "${KELO_HOME}/bin/tep", nullptr, "${KELO_HOME}/lib"},
};
const HostTypeDefaults OTHER_HOST_TYPES = {nullptr, nullptr, nullptr, VERSIONED_START_CMD, VERSIONED_LIB,
                                           VERSIONED_LIBS};

const char* const INITIAL_WORK_DIR = "${KELO_HOME}/work";
const char* const DEFAULT_KELO_HOME = "${ANK_TOP}/kelo";

const HostTypeDefaults& defaultsFor(const ACE_CString& hostType) {
    for (const HostTypeDefaults& defaults : HOST_TYPES)
        if (hostType == defaults.hostType) return defaults;
    return OTHER_HOST_TYPES;
}

bool isUnset(const vor::NameValueMap& variables, const char* name) {
    auto found = variables.find(name);
    return found == variables.end() || found->second.length() == 0;
}

}  // namespace

OrkTepExecution::OrkTepExecution(const ACE_CString& name)
    : name_(name), startCmd_(defaultsFor(name).startCmd), workDir_(INITIAL_WORK_DIR), generated_(false) {}

void OrkTepExecution::parse(const xercesc::DOMNode* osType, const ACE_CString& version) {
    vor::requireElement(osType, VOR_LOCATION);
    VorXmlUtil::findAttribute(osType, "startCmd", startCmd_);
    VorXmlUtil::findAttribute(osType, "workDir", workDir_);
    runAs_ = VorXmlUtil::getAttributeValue(osType, "runAs");

    vor::NameValueMap variables;
    variables["VERSION_NUM"] = version;
    vor::NodeList envs;
    // The search only reads the tree.
    VorXmlUtil::findAllElements(const_cast<xercesc::DOMNode*>(osType), "env", envs);
    for (const xercesc::DOMNode* env : envs) {
        ACE_CString value = vor::firstChildText(env);
        substituteVariables(value, variables);
        define(variables, VorXmlUtil::getAttributeValue(env, "name"), value);
    }

    if (name_ != "all") {
        if (isUnset(variables, "ANK_MACHINE_TYPE")) applyMachineType(variables);
        if (isUnset(variables, "LD_PRELOAD")) applyPreload(variables);
    }
    if (isUnset(variables, "KELO_HOME")) applyHome(variables);
    if (isUnset(variables, "PATH")) applyPath(variables);
    if (isUnset(variables, "LD_LIBRARY_PATH")) applyLibraryPath(variables);
    substituteCommandAndDirectory(variables);
}

void OrkTepExecution::setDefaults(const ACE_CString& version) {
    generated_ = true;
    vor::NameValueMap variables;
    applyMachineType(variables);
    define(variables, "VERSION_NUM", version);
    applyHome(variables);
    applyPath(variables);
    applyLibraryPath(variables);
    applyPreload(variables);
    substituteCommandAndDirectory(variables);
}

void OrkTepExecution::retarget(const ACE_CString& name, const ACE_CString& version) {
    if (!generated_ || name == name_) return;
    name_ = name;
    startCmd_ = defaultsFor(name).startCmd;
    workDir_ = INITIAL_WORK_DIR;
    environment_.clear();
    setDefaults(version);
}

void OrkTepExecution::substituteVariables(ACE_CString& text, const vor::NameValueMap& variables) {
    vor::NameValueMap withValues;
    for (const auto& variable : variables)
        if (variable.second.length() > 0) withValues.insert(variable);
    vor::expandVariables(text, withValues);
}

void OrkTepExecution::define(vor::NameValueMap& variables, const ACE_CString& name, const ACE_CString& value) {
    variables[name] = value;
    environment_.push_back(name + "=" + value);
}

void OrkTepExecution::applyMachineType(vor::NameValueMap& variables) {
    if (const char* machineType = defaultsFor(name_).machineType) define(variables, "ANK_MACHINE_TYPE", machineType);
}

void OrkTepExecution::applyPreload(vor::NameValueMap& variables) {
    if (const char* preload = defaultsFor(name_).preload) define(variables, "LD_PRELOAD", preload);
}

void OrkTepExecution::applyHome(vor::NameValueMap& variables) { define(variables, "KELO_HOME", DEFAULT_KELO_HOME); }

void OrkTepExecution::applyPath(vor::NameValueMap& variables) {
    const char* path = defaultsFor(name_).path;
    if (!path) return;
    ACE_CString value(path);
    substituteVariables(value, variables);
    define(variables, "PATH", value);
}

void OrkTepExecution::applyLibraryPath(vor::NameValueMap& variables) {
    ACE_CString value(defaultsFor(name_).libraryPath);
    substituteVariables(value, variables);
    define(variables, "LD_LIBRARY_PATH", value);
}

void OrkTepExecution::substituteCommandAndDirectory(const vor::NameValueMap& variables) {
    substituteVariables(startCmd_, variables);
    substituteVariables(workDir_, variables);
}
