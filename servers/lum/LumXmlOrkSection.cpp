#include "LumXmlOrkSection.h"

#include "LumErrors.h"
#include "LumStringToUnsigned.h"
#include "VorException.h"

#include <log4cxx/logger.h>

namespace {

log4cxx::LoggerPtr logger() {
    static log4cxx::LoggerPtr instance = log4cxx::Logger::getLogger("lum.orkManager.LumXmlOrkSection");
    return instance;
}

// The attribute of the ORK element, or its default.
ACE_CString orkAttribute(const ACE_CString& orkXml, const char* attribute, const char* defaultValue) {
    ACE_CString value(defaultValue);
    if (orkXml.length() > 0) VorXmlUtil::getAttributeFromText(orkXml, "ORK", attribute, value);
    return value;
}

int32_t seconds(const ACE_CString& text, const char* defaultText) {
    uint32_t value = stringToUnsigned(text);
    if (value == 0) value = stringToUnsigned(defaultText);
    return static_cast<int32_t>(value);
}

}  // namespace

void XmlOrkSection::parse(const ACE_CString& profileXml, const ACE_CString& appName) {
    parse(profileXml, appName, isSharedTopAvailable());
}

void XmlOrkSection::parse(const ACE_CString& profileXml, const ACE_CString& appName, bool sharedTopAvailable) {
    sharedTopAvailable_ = sharedTopAvailable;
    ACE_CString keloXml;
    if (!VorXmlUtil::getElementXmlFromText(profileXml, "KELO", keloXml)) {
        LOG4CXX_WARN(logger(), "XmlOrkSection::parse()" << ": " << "App profile: Failed to read section: " << "KELO"
                                                        << " for the application " << appName.c_str() << " Profile:\n"
                                                        << profileXml.c_str());
        vor::throwError(lum::PROFILE_SECTION_MISSING, "", VOR_LOCATION, {"KELO", appName});
    }
    ACE_CString orkXml;
    if (!VorXmlUtil::getElementXmlFromText(keloXml, "ORK", orkXml)) orkXml = "";
    resReq_ = orkAttribute(orkXml, "resReq", "");
    resourceGroupName_ = orkAttribute(orkXml, "resourceGroupName", "ManagementHosts");
    startUpTimeout_ = orkAttribute(orkXml, "startUpTimeout", "60");
    shutDownTimeout_ = orkAttribute(orkXml, "shutDownTimeout", "300");
    workDir_ = orkAttribute(orkXml, "workDir", "${ANK_SHARED_TOP}/kelo/work");
    VorXmlUtil::getAttributeFromText(profileXml, "KELO", "version", version_);

    osTypes_.clear();
    vor::TextList osTypeXmls;
    if (orkXml.length() > 0) VorXmlUtil::getAllElementXmlFromText(orkXml, "osType", osTypeXmls);
    for (const ACE_CString& osTypeXml : osTypeXmls) {
        XmlOsType osType;
        osType.parse(osTypeXml, workDir_, version_, sharedTopAvailable);
        // A later element of the same name replaces the earlier one.
        osTypes_[osType.getName()] = osType;
    }
}

int32_t XmlOrkSection::getStartUpTimeout() const { return seconds(startUpTimeout_, "60"); }

int32_t XmlOrkSection::getShutDownTimeout() const { return seconds(shutDownTimeout_, "300"); }

XmlOsType XmlOrkSection::getOsType(const ACE_CString& osTypeName, const ACE_CString& appName) {
    auto found = osTypes_.find(osTypeName);
    if (found == osTypes_.end()) found = osTypes_.find("all");
    if (found != osTypes_.end()) return found->second;
    XmlOsType all;
    all.setDefault(osTypeName, workDir_, version_, sharedTopAvailable_);
    if (all.getName().length() == 0) {
        LOG4CXX_WARN(logger(), "XmlOrkSection::getOsType()" << ": " << "Invalid OS_TYPE name: " << osTypeName.c_str()
                                                            << " in application: " << appName.c_str());
        vor::throwError(lum::OS_TYPE_UNKNOWN, "", VOR_LOCATION, {osTypeName, appName});
    }
    osTypes_[all.getName()] = all;
    return all;
}
