// The TEP element and the instance-manager settings by host type.
#include "profile/ApplicationProfile.h"

#include "profile/ProfileErrors.h"
#include "profile/ProfileReading.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"

using namespace profile_error;

namespace {
const uint32_t DEFAULT_START_UP_TIMEOUT = 120;
const int32_t FIRST_VERSION_WITHOUT_OS_TYPES = 4;
const char* const CATCH_ALL = "all";
}  // namespace

void ApplicationProfile::parseTepSection(const xercesc::DOMNode* element) {
    vor::requireElement(element, VOR_LOCATION);
    VorXmlUtil::getIntAttribute(element, "startUpTimeout", tepStartUpTimeout_);
    if (tepStartUpTimeout_ == 0) tepStartUpTimeout_ = DEFAULT_START_UP_TIMEOUT;
    VorXmlUtil::getBoolAttribute(element, "blockHostOnTimeout", blockHostOnTimeout_);
    VorXmlUtil::getBoolAttribute(element, "blockHostOnVersionMismatch", blockHostOnVersionMismatch_);
    bool osTypesSeen = false;
    vor::forEachChildElement(element, [&](const xercesc::DOMNode* child) {
        if (!vor::isElementNamed(child, "osTypes")) return;
        parseTepOsTypes(child);
        osTypesSeen = true;
    });
    if (!osTypesSeen && toLong(keloVersion_) < FIRST_VERSION_WITHOUT_OS_TYPES)
        vor::throwError(TEP_OS_TYPES_MISSING, "", VOR_LOCATION);
}

void ApplicationProfile::parseTepOsTypes(const xercesc::DOMNode* element) {
    vor::requireElement(element, VOR_LOCATION);
    vor::forEachChildElement(element, [this](const xercesc::DOMNode* child) {
        if (!vor::isElementNamed(child, "osType")) return;
        const ACE_CString name = VorXmlUtil::getAttributeValue(child, "name");
        OrkTepExecution execution(name);
        execution.parse(child, keloVersion_);
        tepExecutions_.erase(name);
        tepExecutions_.emplace(name, execution);
    });
}

// Lookups may add or retarget the generated "all" entry, so they run under
// the profile's lock and hand out copies that no later lookup can change.
OrkTepExecution ApplicationProfile::findTepExecution(const ACE_CString& hostType) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto own = tepExecutions_.find(hostType);
    if (own != tepExecutions_.end()) return own->second;
    auto all = tepExecutions_.find(CATCH_ALL);
    if (all != tepExecutions_.end()) {
        all->second.retarget(hostType, keloVersion_);
        return all->second;
    }
    OrkTepExecution generated(hostType);
    generated.setDefaults(keloVersion_);
    tepExecutions_.emplace(CATCH_ALL, generated);
    return generated;
}

bool ApplicationProfile::getTepRunAs(const ACE_CString& hostType, ACE_CString& runAs) {
    runAs = findTepExecution(hostType).getRunAs();
    return true;
}

bool ApplicationProfile::getTepStartCmd(const ACE_CString& hostType, ACE_CString& startCmd) {
    startCmd = findTepExecution(hostType).getStartCmd();
    return true;
}

bool ApplicationProfile::getTepWorkDir(const ACE_CString& hostType, ACE_CString& workDir) {
    workDir = findTepExecution(hostType).getWorkDir();
    return true;
}

bool ApplicationProfile::getTepEnvironment(const ACE_CString& hostType, TextList& environment) {
    environment = findTepExecution(hostType).getEnvironment();
    return true;
}
