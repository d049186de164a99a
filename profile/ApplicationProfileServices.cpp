// The Service elements: deployment records, definition texts and the checks
// of their Control sections.
#include "profile/ApplicationProfile.h"

#include "profile/ProfileErrors.h"
#include "profile/ProfileReading.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"

#include <xercesc/framework/MemBufFormatTarget.hpp>

using namespace profile_error;
using service_control::ControlEntry;
using service_control::ControlKind;

namespace {

const char* const DEPLOY_DIR = "${KELO_DEPLOY_DIR}";

bool usesDeployDir(const ACE_CString& text) { return text.find(DEPLOY_DIR) != ACE_CString::npos; }

ACE_CString serialized(const xercesc::DOMNode* element) {
    xercesc::MemBufFormatTarget target(1023);
    VorXmlUtil::serialize(element, target);
    return ACE_CString(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
}

// An empty control code counts as "0"; its number is what atoi reads.
ACE_CString codeOrZero(const ACE_CString& code) { return code.length() > 0 ? code : ACE_CString("0"); }

}  // namespace

void ApplicationProfile::readService(const xercesc::DOMNode* element) {
    vor::requireElement(element, VOR_LOCATION);
    if (!element->getFirstChild()) return;
    const ACE_CString name = VorXmlUtil::getAttributeValue(element, "name");
    ServiceDeploymentInfo info;
    info.packageName = VorXmlUtil::getAttributeValue(element, "packageName");
    info.defaultText = VorXmlUtil::getAttributeValue(element, "default");
    serviceDefinitions_.push_back(serialized(element));
    info.deploymentRequired = info.packageName.length() > 0;
    if (services_.count(name))
        vor::throwError(DUPLICATE_SERVICE, "", VOR_LOCATION, vor::ArgList{name, applicationName_});
    ServiceDeploymentInfo& stored = services_[name] = info;
    vor::forEachChildElement(element, [&](const xercesc::DOMNode* child) {
        if (vor::isElementNamed(child, "Control"))
            parseControl(child, name);
        else if (vor::isElementNamed(child, "osTypes"))
            readServiceOsTypes(child, stored);
    });
}

void ApplicationProfile::readServiceOsTypes(const xercesc::DOMNode* element, ServiceDeploymentInfo& info) {
    if (!vor::isElement(element)) return;
    vor::forEachChildElement(element, [&](const xercesc::DOMNode* child) {
        if (vor::isElementNamed(child, "osType")) readServiceOsType(child, info);
    });
}

void ApplicationProfile::readServiceOsType(const xercesc::DOMNode* element, ServiceDeploymentInfo& info) {
    const ACE_CString startCmd = VorXmlUtil::getAttributeValue(element, "startCmd");
    const ACE_CString preExecCmd = VorXmlUtil::getAttributeValue(element, "preExecCmd");
    const bool deployDirStart = usesDeployDir(startCmd);
    if (!info.deploymentRequired) info.deploymentRequired = deployDirStart;
    if (info.preExecCmd.length() == 0 && preExecCmd.length() > 0 && deployDirStart) {
        info.preExecCmd = preExecCmd;
        return;
    }
    if (preExecCmd.length() == 0) return;
    for (const xercesc::DOMNode* env = element->getFirstChild(); env; env = env->getNextSibling()) {
        if (!vor::isElementNamed(env, "env") || !env->getFirstChild()) continue;
        if (usesDeployDir(vor::firstChildText(env))) {
            info.preExecCmd = preExecCmd;
            return;
        }
    }
}

void ApplicationProfile::parseControl(const xercesc::DOMNode* element, const ACE_CString& service) {
    enum Form { NONE_YET, OLD_FORM, NEW_FORM };
    Form form = NONE_YET;
    vor::forEachChildElement(element, [&](const xercesc::DOMNode* child) {
        const ACE_CString name = VorXmlUtil::getNodeName(child);
        Form childForm = name == "Timeout" || name == "ControlCode" ? OLD_FORM : name == "Method" ? NEW_FORM : NONE_YET;
        if (childForm == NONE_YET) return;
        if (form != NONE_YET && form != childForm)
            vor::throwError(MIXED_CONTROL_FORMS, "", VOR_LOCATION, vor::ArgList{service, applicationName_});
        form = childForm;
        if (childForm == NEW_FORM) parseControlCodes(child, service);
    });
}

void ApplicationProfile::parseControlCodes(const xercesc::DOMNode* method, const ACE_CString& service) {
    const ACE_CString methodName = VorXmlUtil::getAttributeValue(method, "name");
    MethodSeen seen;
    vor::forEachChildElement(method, [&](const xercesc::DOMNode* child) {
        const ACE_CString name = VorXmlUtil::getNodeName(child);
        if (name == "Timeout")
            parseTimeoutControl(child, methodName, service, seen);
        else if (name == "Exit")
            parseExitControl(child, methodName, service, seen);
        else if (name == "Return")
            parseReturnControl(child, methodName, service, seen);
        else if (name == "Exception")
            parseExceptionControl(child, methodName, service, seen);
    });
}

ControlEntry ApplicationProfile::readControlEntry(ControlKind kind, const xercesc::DOMNode* element,
                                                  const ACE_CString& method, const ACE_CString& service) const {
    ControlEntry entry;
    entry.kind = kind;
    entry.method = method;
    entry.service = service;
    entry.application = applicationName_;
    entry.actionOnSI = VorXmlUtil::getAttributeValue(element, "actionOnSI");
    entry.actionOnWorkload = VorXmlUtil::getAttributeValue(element, "actionOnWorkload");
    if (kind == service_control::TIMEOUT_CONTROL) entry.duration = VorXmlUtil::getAttributeValue(element, "duration");
    if (kind == service_control::RETURN_CONTROL || kind == service_control::EXCEPTION_CONTROL)
        entry.controlCode = VorXmlUtil::getAttributeValue(element, "controlCode");
    if (kind == service_control::EXCEPTION_CONTROL) entry.type = VorXmlUtil::getAttributeValue(element, "type");
    return entry;
}

void ApplicationProfile::parseTimeoutControl(const xercesc::DOMNode* element, const ACE_CString& method,
                                             const ACE_CString& service, MethodSeen& seen) {
    if (seen.timeout)
        vor::throwError(SECOND_TIMEOUT, "", VOR_LOCATION, vor::ArgList{method, service, applicationName_});
    seen.timeout = true;
    service_control::checkTimeoutControl(readControlEntry(service_control::TIMEOUT_CONTROL, element, method, service));
}

void ApplicationProfile::parseExitControl(const xercesc::DOMNode* element, const ACE_CString& method,
                                          const ACE_CString& service, MethodSeen& seen) {
    if (seen.exit) vor::throwError(SECOND_EXIT, "", VOR_LOCATION, vor::ArgList{method, service, applicationName_});
    seen.exit = true;
    service_control::checkExitControl(readControlEntry(service_control::EXIT_CONTROL, element, method, service));
}

void ApplicationProfile::parseReturnControl(const xercesc::DOMNode* element, const ACE_CString& method,
                                            const ACE_CString& service, MethodSeen& seen) {
    ControlEntry entry = readControlEntry(service_control::RETURN_CONTROL, element, method, service);
    service_control::checkReturnControl(entry);
    const ACE_CString code = codeOrZero(entry.controlCode);
    if (!seen.returnCodes.insert(toLong(code)).second)
        vor::throwError(DUPLICATE_RETURN, "", VOR_LOCATION, vor::ArgList{code, method, service, applicationName_});
}

void ApplicationProfile::parseExceptionControl(const xercesc::DOMNode* element, const ACE_CString& method,
                                               const ACE_CString& service, MethodSeen& seen) {
    ControlEntry entry = readControlEntry(service_control::EXCEPTION_CONTROL, element, method, service);
    service_control::checkExceptionControl(entry);
    const ACE_CString code = codeOrZero(entry.controlCode);
    if (!seen.exceptions.insert(std::make_pair(entry.type, toLong(code))).second)
        vor::throwError(DUPLICATE_EXCEPTION, "", VOR_LOCATION,
                        vor::ArgList{entry.type, code, method, service, applicationName_});
}
