// The Consumer element: identity, resource request and scheduling values.
#include "profile/ApplicationProfile.h"

#include "profile/ProfileErrors.h"
#include "profile/ProfileReading.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"

using namespace profile_error;

namespace {
const uint64_t SECONDS_PER_MINUTE = 60;
}  // namespace

void ApplicationProfile::parseConsumer(const xercesc::DOMNode* element) {
    vor::requireElement(element, VOR_LOCATION);
    VorXmlUtil::findAttribute(element, "consumerId", consumerId_);
    VorXmlUtil::findAttribute(element, "applicationName", applicationName_);
    VorXmlUtil::findAttribute(element, "resReq", resReq_);
    VorXmlUtil::findAttribute(element, "resourceGroupName", resourceGroupName_);
    VorXmlUtil::findAttribute(element, "policy", policy_);
    VorXmlUtil::getFloatAttribute(element, "taskHighWaterMark", taskHighWaterMark_);
    VorXmlUtil::getFloatAttribute(element, "taskLowWaterMark", taskLowWaterMark_);
    if (taskLowWaterMark_ > taskHighWaterMark_)
        vor::throwError(WATER_MARKS_CROSSED, "", VOR_LOCATION,
                        vor::ArgList{applicationName_, toString(taskLowWaterMark_), toString(taskHighWaterMark_)});

    VorXmlUtil::getIntAttribute(element, "resourceBalanceInterval", resourceBalanceInterval_);
    VorXmlUtil::getIntAttribute(element, "sessionSchedulingInterval", sessionSchedulingInterval_);
    const ACE_CString lingerMinutes = VorXmlUtil::getAttributeValue(element, "applicationLingerTime");
    if (lingerMinutes.length() > 0) {
        const uint64_t seconds = toUnsigned(lingerMinutes) * SECONDS_PER_MINUTE;
        // Wrapping would turn a long linger time into a short one.
        if (seconds > UINT32_MAX)
            vor::throwError(LINGER_TIME_TOO_LONG, "", VOR_LOCATION, vor::ArgList{applicationName_, lingerMinutes});
        applicationLingerTime_ = static_cast<uint32_t>(seconds);
    }
    VorXmlUtil::getBoolAttribute(element, "preStartApplication", preStartApplication_);
    VorXmlUtil::getIntAttribute(element, "numOfPreloadedServices", numOfPreloadedServices_);
    if (numOfPreloadedServices_ == 0) numOfPreloadedServices_ = 1;
    VorXmlUtil::getIntAttribute(element, "transientDisconnectionTimeout", transientDisconnectionTimeout_);
    VorXmlUtil::getIntAttribute(element, "orkRecoveryTime", orkRecoveryTime_);
    VorXmlUtil::getBoolAttribute(element, "flushDataAsap", flushDataAsap_);
    VorXmlUtil::getIntAttribute(element, "ioRetryDelay", ioRetryDelay_);
    if (historyConfig_) historyConfig_->setAttribute("ioRetryDelay", toString(ioRetryDelay_));
}
