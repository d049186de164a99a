#include "servers/lum/orks/LumXmlOsType.h"

#include "servers/lum/support/LumErrors.h"
#include "common/process/VorAnkUtils.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

namespace {

VOR_LOGGER(lumXmlOsTypeLogger, "lum.orkManager.LumXmlOsType")

const char* const SHARED_TOP = "${ANK_SHARED_TOP}";
const char* const SHARED_TOP_FALLBACK = "${ANK_CONFDIR}/../..";
const char* const VERSIONED_START_CMD = "${KELO_HOME}/${VERSION_NUM}/${ANK_MACHINE_TYPE}/etc/ork";
const char* const STACK_START_CMD = "${KELO_HOME}/bin/ork";
const char* const VERSIONED_LIB = "${KELO_HOME}/${VERSION_NUM}/${ANK_MACHINE_TYPE}/lib";
const char* const VERSIONED_LIBS =
    "${KELO_HOME}/${VERSION_NUM}/${ANK_MACHINE_TYPE}/lib:${KELO_HOME}/${VERSION_NUM}/${ANK_MACHINE_TYPE}/lib64";
const char* const STACK_LIBS = "${KELO_HOME}/lib";

bool isStackHost(const ACE_CString& osTypeName) { return osTypeName == XmlOsType::LINUX_HOST_TYPE; }

const char* defaultStartCmd(const ACE_CString& osTypeName) {
    return isStackHost(osTypeName) ? STACK_START_CMD : VERSIONED_START_CMD;
}

ACE_CString expanded(const char* text, const vor::NameValueMap& variables) {
    ACE_CString result(text);
    vor::expandVariables(result, variables);
    return result;
}

}  // namespace

bool isSharedTopAvailable() { return VorAnkUtils::instance()->isAnkSharedTopAvailable(); }

ACE_CString XmlOsType::replaceSharedTop(const ACE_CString& path, bool sharedTopAvailable) {
    const ACE_CString::size_type at = path.find(SHARED_TOP);
    if (at == ACE_CString::npos || sharedTopAvailable) return path;
    return path.substring(0, at) + SHARED_TOP_FALLBACK + path.substring(at + ACE_OS::strlen(SHARED_TOP));
}

void XmlOsType::parse(const ACE_CString& osTypeXml, const ACE_CString& defaultWorkDir, const ACE_CString& version) {
    parse(osTypeXml, defaultWorkDir, version, isSharedTopAvailable());
}

void XmlOsType::parse(const ACE_CString& osTypeXml, const ACE_CString& defaultWorkDir, const ACE_CString& version,
                      bool sharedTopAvailable) {
    if (!VorXmlUtil::getAttributeFromText(osTypeXml, "osType", "name", name_)) {
        LOG4CXX_WARN(lumXmlOsTypeLogger(), "XmlOsType::parse()" << ": " << "OS_TYPE missing in: " << osTypeXml.c_str());
        vor::throwError(lum::PROFILE_SECTION_MISSING, "", VOR_LOCATION, {"name"});
    }
    workDir_ = defaultWorkDir;
    VorXmlUtil::getAttributeFromText(osTypeXml, "osType", "workDir", workDir_);
    workDir_ = replaceSharedTop(workDir_, sharedTopAvailable);
    startCmd_ = defaultStartCmd(name_);
    VorXmlUtil::getAttributeFromText(osTypeXml, "osType", "startCmd", startCmd_);
    runAs_ = "";
    VorXmlUtil::getAttributeFromText(osTypeXml, "osType", "runAs", runAs_);

    vor::NameValueMap variables;
    variables["VERSION_NUM"] = version;
    if (!sharedTopAvailable) variables["ANK_SHARED_TOP"] = SHARED_TOP_FALLBACK;
    env_.clear();
    // Each value is expanded with the variables defined before it.
    VorXmlUtil::getVariableDefinitionsFromText(osTypeXml, "env", "name", env_, variables);
    vor::expandVariables(startCmd_, variables);
    vor::expandVariables(workDir_, variables);
}

void XmlOsType::setDefault(const ACE_CString& osTypeName, const ACE_CString& workDir, const ACE_CString& version) {
    setDefault(osTypeName, workDir, version, isSharedTopAvailable());
}

void XmlOsType::setDefault(const ACE_CString& osTypeName, const ACE_CString& workDir, const ACE_CString& version,
                           bool sharedTopAvailable) {
    name_ = "all";
    workDir_ = replaceSharedTop(workDir, sharedTopAvailable);
    startCmd_ = defaultStartCmd(osTypeName);
    runAs_ = "";
    env_.clear();
    vor::NameValueMap variables;
    if (osTypeName == "NTX86") define(variables, "ANK_MACHINE_TYPE", "win32-vc7");
    if (osTypeName == "NTX64") define(variables, "ANK_MACHINE_TYPE", "w2k3_x64-vc7-psdk");
    define(variables, "VERSION_NUM", version);
    define(variables, "KELO_HOME", "${ANK_TOP}/kelo");
    // The stack's hosts find their programs in the system's PATH and the
    // stack's libraries through LD_LIBRARY_PATH alone.
    if (!isStackHost(osTypeName)) define(variables, "PATH", expanded(VERSIONED_LIB, variables));
    define(variables, "LD_LIBRARY_PATH", expanded(isStackHost(osTypeName) ? STACK_LIBS : VERSIONED_LIBS, variables));
    vor::expandVariables(startCmd_, variables);
    vor::expandVariables(workDir_, variables);
}

void XmlOsType::define(vor::NameValueMap& variables, const ACE_CString& name, const ACE_CString& value) {
    variables[name] = value;
    env_.push_back(name + "=" + value);
}
