#ifndef PROFILE_SESSIONTYPE_H
#define PROFILE_SESSIONTYPE_H

#include <ace/SString.h>
#include <xercesc/util/XercesDefs.hpp>

#include <cstdint>

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

// The policies every session of one type follows: priority, services kept,
// expiry, recovery, retry limits, grace periods, history and service. Built
// with its defaults, then read from one "Type" element of the profile.
class SessionType {
public:
    explicit SessionType(const ACE_CString& name);
    virtual ~SessionType() = default;

    // Reads the "Type" element's attributes; an absent attribute (and for a
    // number an empty one) keeps the value. Raises 0x89007d1d or 0x89007d07
    // for a missing node or one that is not an element, and 0x89007d60 for
    // an expiry time whose seconds do not fit 32 bits.
    void parse(const xercesc::DOMNode* element);

    const ACE_CString& getName() const { return name_; }
    uint32_t getPriority() const { return priority_; }
    uint32_t getMinServices() const { return minServices_; }
    // In seconds.
    uint32_t getExpiryTime() const { return expiryTime_; }
    uint32_t getTaskRetryLimit() const { return taskRetryLimit_; }
    // Milliseconds.
    uint32_t getSuspendGracePeriod() const { return suspendGracePeriod_; }
    uint32_t getTaskCleanupPeriod() const { return taskCleanupPeriod_; }
    // Milliseconds; negative when not set.
    int32_t getReclaimGracePeriod() const { return reclaimGracePeriod_; }
    uint32_t getSessionRetryLimit() const { return sessionRetryLimit_; }
    bool isRecoverable() const { return recoverable_; }
    bool isAbortSessionIfTaskFail() const { return abortSessionIfTaskFail_; }
    bool isAbortSessionIfClientDisconnect() const { return abortSessionIfClientDisconnect_; }
    bool isDiscardResultsOnDelivery() const { return discardResultsOnDelivery_; }
    const ACE_CString& getPersistSessionHistory() const { return persistSessionHistory_; }
    const ACE_CString& getPersistTaskHistory() const { return persistTaskHistory_; }
    // True unless the text is "none" in any case.
    bool hasSessionHistory() const;
    bool hasTaskHistory() const;
    const ACE_CString& getServiceName() const { return serviceName_; }
    void setServiceName(const ACE_CString& serviceName) { serviceName_ = serviceName; }

private:
    void readExpiryTime(const xercesc::DOMNode* element);

    ACE_CString name_;
    uint32_t priority_;
    uint32_t minServices_;
    uint32_t expiryTime_;
    uint32_t taskRetryLimit_;
    uint32_t suspendGracePeriod_;
    uint32_t taskCleanupPeriod_;
    int32_t reclaimGracePeriod_;
    uint32_t sessionRetryLimit_;
    bool recoverable_;
    bool abortSessionIfTaskFail_;
    bool abortSessionIfClientDisconnect_;
    bool discardResultsOnDelivery_;
    ACE_CString persistSessionHistory_;
    ACE_CString persistTaskHistory_;
    ACE_CString serviceName_;
};

#endif
