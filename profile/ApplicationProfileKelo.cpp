// The KELO element and its session manager section ORK.
#include "profile/ApplicationProfile.h"

#include "profile/ProfileErrors.h"
#include "profile/ProfileReading.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"

using namespace profile_error;

namespace {
const int32_t FIRST_VERSION_WITHOUT_TEP = 4;
}  // namespace

void ApplicationProfile::parseKeloSection(const xercesc::DOMNode* element) {
    vor::requireElement(element, VOR_LOCATION);
    keloVersion_ = VorXmlUtil::getAttributeValue(element, "version");
    if (keloVersion_.length() == 0) {
        if (profileVersion_ != "3.1") vor::throwError(KELO_VERSION_MISSING, "", VOR_LOCATION);
        keloVersion_ = "3.1";
    }
    bool tepSeen = false;
    vor::forEachChildElement(element, [&](const xercesc::DOMNode* child) {
        const ACE_CString name = VorXmlUtil::getNodeName(child);
        if (name == "TEP") {
            parseTepSection(child);
            tepSeen = true;
        } else if (name == "ORK") {
            parseOrkSection(child);
        } else if (name == "DataHistory") {
            if (historyConfig_) historyConfig_->parse(child);
        } else {
            auto store = pagingConfigurations_.find(name);
            if (store != pagingConfigurations_.end()) store->second.parse(child);
        }
    });
    if (!tepSeen && toLong(keloVersion_) < FIRST_VERSION_WITHOUT_TEP)
        vor::throwError(TEP_SECTION_MISSING, "", VOR_LOCATION);
}

void ApplicationProfile::parseOrkSection(const xercesc::DOMNode* element) {
    vor::requireElement(element, VOR_LOCATION);
    VorXmlUtil::findAttribute(element, "resourceGroupName", orkResourceGroupName_);
    boundary_.setDisableDataCollection(VorXmlUtil::getAttributeValue(element, "disableFlowControl"));
    vor::forEachChildElement(element, [this](const xercesc::DOMNode* child) {
        if (vor::isElementNamed(child, "boundaryManagerConfig")) boundary_.parse(child);
    });
}
