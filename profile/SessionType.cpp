#include "profile/SessionType.h"

#include "profile/ProfileErrors.h"
#include "profile/ProfileReading.h"
#include "base/TextUtil.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"

#include <strings.h>

namespace {

const uint32_t SECONDS_PER_HOUR = 3600;

bool isNone(const ACE_CString& history) { return ::strcasecmp(history.c_str(), "none") == 0; }

}  // namespace

SessionType::SessionType(const ACE_CString& name)
    : name_(name), priority_(1), minServices_(0), expiryTime_(86400), taskRetryLimit_(3), suspendGracePeriod_(100),
      taskCleanupPeriod_(250), reclaimGracePeriod_(-1), sessionRetryLimit_(3), recoverable_(false),
      abortSessionIfTaskFail_(false), abortSessionIfClientDisconnect_(true), discardResultsOnDelivery_(true),
      persistSessionHistory_("all"), persistTaskHistory_("all") {}

void SessionType::parse(const xercesc::DOMNode* element) {
    vor::requireElement(element, VOR_LOCATION);
    VorXmlUtil::getIntAttribute(element, "priority", priority_);
    VorXmlUtil::getIntAttribute(element, "minServices", minServices_);
    readExpiryTime(element);
    VorXmlUtil::getBoolAttribute(element, "recoverable", recoverable_);
    VorXmlUtil::getBoolAttribute(element, "abortSessionIfClientDisconnect", abortSessionIfClientDisconnect_);
    VorXmlUtil::findAttribute(element, "persistSessionHistory", persistSessionHistory_);
    VorXmlUtil::findAttribute(element, "persistTaskHistory", persistTaskHistory_);
    VorXmlUtil::getIntAttribute(element, "taskRetryLimit", taskRetryLimit_);
    VorXmlUtil::getIntAttribute(element, "taskCleanupPeriod", taskCleanupPeriod_);
    VorXmlUtil::getIntAttribute(element, "sessionRetryLimit", sessionRetryLimit_);
    VorXmlUtil::getBoolAttribute(element, "abortSessionIfTaskFail", abortSessionIfTaskFail_);
    VorXmlUtil::getBoolAttribute(element, "discardResultsOnDelivery", discardResultsOnDelivery_);
    VorXmlUtil::findAttribute(element, "serviceName", serviceName_);
    // The common grace period first, so the specific ones override it.
    VorXmlUtil::getIntAttribute(element, "taskGracePeriod", suspendGracePeriod_);
    VorXmlUtil::getLongAttribute(element, "taskGracePeriod", reclaimGracePeriod_);
    VorXmlUtil::getIntAttribute(element, "suspendGracePeriod", suspendGracePeriod_);
    VorXmlUtil::getLongAttribute(element, "reclaimGracePeriod", reclaimGracePeriod_);
}

void SessionType::readExpiryTime(const xercesc::DOMNode* element) {
    ACE_CString text = VorXmlUtil::getAttributeValue(element, "expiryTime");
    if (text.length() == 0) return;
    const uint64_t seconds = static_cast<uint64_t>(toUnsigned(text)) * SECONDS_PER_HOUR;
    // Wrapping would turn a long expiry into a short one ("1193047" hours into 1904 s).
    if (seconds > UINT32_MAX) vor::throwError(profile_error::EXPIRY_TOO_LONG, "", VOR_LOCATION, vor::ArgList{name_, text});
    expiryTime_ = static_cast<uint32_t>(seconds);
}

bool SessionType::hasSessionHistory() const { return !isNone(persistSessionHistory_); }

bool SessionType::hasTaskHistory() const { return !isNone(persistTaskHistory_); }
