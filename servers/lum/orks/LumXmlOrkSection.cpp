#include "servers/lum/orks/LumXmlOrkSection.h"

#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumStringToUnsigned.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdint>
#include <string>

namespace {

VOR_LOGGER(lumXmlOrkSectionLogger, "lum.orkManager.LumXmlOrkSection")

// The attribute of the ORK element, or its default.
ACE_CString orkAttribute(const ACE_CString& orkXml, const char* attribute, const char* defaultValue) {
    ACE_CString value(defaultValue);
    if (orkXml.length() > 0) VorXmlUtil::getAttributeFromText(orkXml, "ORK", attribute, value);
    return value;
}

// A time-out text: a whole number of seconds, or a whole number followed by
// the unit it counts ("s" seconds, "m" minutes, "h" hours; "60s" is 60, not
// 600). False for any other text, which then reads as 0 (the default).
bool timeoutSeconds(const ACE_CString& text, uint32_t& value) {
    std::string digits(text.c_str());
    const auto first = digits.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        value = 0;
        return digits.empty();
    }
    digits = digits.substr(first, digits.find_last_not_of(" \t\r\n") - first + 1);
    uint64_t unit = 1;
    switch (digits.back()) {
        case 's': unit = 1; digits.pop_back(); break;
        case 'm': unit = 60; digits.pop_back(); break;
        case 'h': unit = 3600; digits.pop_back(); break;
        default: break;
    }
    value = 0;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    if (unit == 1) {
        value = stringToUnsigned(digits.c_str());
        return true;
    }
    const uint64_t total = static_cast<uint64_t>(stringToUnsigned(digits.c_str())) * unit;
    if (digits.size() > 9 || total > INT32_MAX) return false;
    value = static_cast<uint32_t>(total);
    return true;
}

int32_t seconds(const ACE_CString& text, const char* defaultText) {
    uint32_t value = 0;
    if (!timeoutSeconds(text, value) || value == 0) value = stringToUnsigned(defaultText);
    return static_cast<int32_t>(value);
}

// A time-out text that is not a number of seconds (with or without a unit) is
// refused with a warning and the default used, rather than read digit by digit.
void checkTimeout(const ACE_CString& text, const char* attribute, const char* defaultText, const ACE_CString& appName) {
    uint32_t value = 0;
    if (timeoutSeconds(text, value)) return;
    LOG4CXX_WARN(lumXmlOrkSectionLogger(), "XmlOrkSection::parse()" << ": " << "App profile: the ORK attribute " << attribute << "=\""
                                                    << text.c_str() << "\" of the application " << appName.c_str()
                                                    << " is not a number of seconds (a whole number, optionally "
                                                       "followed by s, m or h); the default "
                                                    << defaultText << " is used");
}

}  // namespace

void XmlOrkSection::parse(const ACE_CString& profileXml, const ACE_CString& appName) {
    parse(profileXml, appName, isSharedTopAvailable());
}

void XmlOrkSection::parse(const ACE_CString& profileXml, const ACE_CString& appName, bool sharedTopAvailable) {
    sharedTopAvailable_ = sharedTopAvailable;
    ACE_CString keloXml;
    if (!VorXmlUtil::getElementXmlFromText(profileXml, "KELO", keloXml)) {
        LOG4CXX_WARN(lumXmlOrkSectionLogger(), "XmlOrkSection::parse()" << ": " << "App profile: Failed to read section: " << "KELO"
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
    checkTimeout(startUpTimeout_, "startUpTimeout", "60", appName);
    checkTimeout(shutDownTimeout_, "shutDownTimeout", "300", appName);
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
        LOG4CXX_WARN(lumXmlOrkSectionLogger(), "XmlOrkSection::getOsType()" << ": " << "Invalid OS_TYPE name: " << osTypeName.c_str()
                                                            << " in application: " << appName.c_str());
        vor::throwError(lum::OS_TYPE_UNKNOWN, "", VOR_LOCATION, {osTypeName, appName});
    }
    osTypes_[all.getName()] = all;
    return all;
}
