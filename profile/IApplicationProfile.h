#ifndef PROFILE_IAPPLICATIONPROFILE_H
#define PROFILE_IAPPLICATIONPROFILE_H

#include "profile/IHistoryConfig.h"
#include "base/Referable.h"
#include "profile/ServiceDeploymentInfo.h"
#include "profile/SessionMetadataConfig.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class ACE_Message_Block;
class PagingConfiguration;
class SessionType;
namespace boundaryManager {
class IBoundaryManagerConfigurator;
}

// The parsed application profile. Loaded once with init, then shared
// read-only through Ref; only the session metadata registry, the GUID and
// the generated instance-manager settings change afterwards. Texts and
// objects handed out by reference stay valid while a Ref is held.
//
// Operations that take a session type name raise 0x89007d20 with the name
// when there is no such type; the registry operations raise 0x89007d38 once
// the profile is being destroyed.
class IApplicationProfile : public virtual Referable {
public:
    typedef std::vector<ACE_CString> TextList;
    typedef std::pair<ACE_CString, ACE_CString> PackageVersion;  // package name, version
    typedef std::map<ACE_CString, ServiceDeploymentInfo> ServiceMap;

    virtual ~IApplicationProfile() = default;

    // Loads the profile text of the block: 0, or the failure code with the
    // error kept as the thread's last error.
    virtual int32_t init(const ACE_Message_Block* profileText) = 0;

    virtual const ACE_CString& getApplicationName() const = 0;
    virtual const ACE_CString& getConsumerId() const = 0;
    // The slots requested instead of numOfPreloadedServices when the
    // application is not pre-started (always 1).
    virtual uint32_t getDefaultNumOfServices() const = 0;
    virtual const ACE_CString& getResReq() const = 0;
    virtual const ACE_CString& getResourceGroupName() const = 0;
    virtual const ACE_CString& getOrkResourceGroupName() const = 0;
    virtual bool isPreStartApplication() const = 0;
    virtual uint32_t getNumOfPreloadedServices() const = 0;
    virtual const ACE_CString& getPolicy() const = 0;
    virtual uint32_t getTransientDisconnectionTimeout() const = 0;
    virtual float getTaskHighWaterMark() const = 0;
    virtual float getTaskLowWaterMark() const = 0;
    virtual uint32_t getResourceBalanceInterval() const = 0;
    virtual uint32_t getSessionSchedulingInterval() const = 0;
    // In seconds.
    virtual uint32_t getApplicationLingerTime() const = 0;
    virtual uint32_t getOrkRecoveryTime() const = 0;
    virtual bool isFlushDataAsap() const = 0;
    virtual uint32_t getIoRetryDelay() const = 0;
    virtual const ACE_CString& getApplicationProfileGuid() const = 0;
    virtual void setApplicationProfileGuid(const ACE_CString& guid) = 0;
    virtual uint32_t getTepStartUpTimeout() const = 0;
    virtual boundaryManager::IBoundaryManagerConfigurator& getBoundaryManagerConfigurator() = 0;

    // The instance-manager settings of a host type (its own, the "all" ones
    // or generated ones); each copies one value out and returns true.
    virtual bool getTepRunAs(const ACE_CString& hostType, ACE_CString& runAs) = 0;
    virtual bool getTepStartCmd(const ACE_CString& hostType, ACE_CString& startCmd) = 0;
    virtual bool getTepWorkDir(const ACE_CString& hostType, ACE_CString& workDir) = 0;
    // Replaces the list's content with the "name=value" entries.
    virtual bool getTepEnvironment(const ACE_CString& hostType, TextList& environment) = 0;

    virtual bool hasSessionType(const ACE_CString& type) const = 0;
    virtual uint32_t getSessionPriority(const ACE_CString& type) const = 0;
    // In seconds.
    virtual uint32_t getSessionExpiryTime(const ACE_CString& type) const = 0;
    virtual bool isSessionRecoverable(const ACE_CString& type) const = 0;
    virtual const ACE_CString& getPersistSessionHistory(const ACE_CString& type) const = 0;
    virtual const ACE_CString& getPersistTaskHistory(const ACE_CString& type) const = 0;
    virtual uint32_t getTaskRetryLimit(const ACE_CString& type) const = 0;
    virtual uint32_t getSuspendGracePeriod(const ACE_CString& type) const = 0;
    virtual uint32_t getTaskCleanupPeriod(const ACE_CString& type) const = 0;
    virtual int32_t getReclaimGracePeriod(const ACE_CString& type) const = 0;
    virtual bool isAbortSessionIfTaskFail(const ACE_CString& type) const = 0;
    virtual uint32_t getSessionRetryLimit(const ACE_CString& type) const = 0;
    virtual const SessionType* getSessionType(const ACE_CString& type) const = 0;

    // Get or create the tag's record; always false.
    virtual bool getSessionMetadataConfig(const ACE_CString& tag, Ref<SessionMetadataConfig>& config) = 0;
    // True and the record when the tag has one; the out reference is left alone otherwise.
    virtual bool findSessionMetadataConfig(const ACE_CString& tag, Ref<SessionMetadataConfig>& config) = 0;
    // Stores the record under its own tag, replacing an earlier one.
    virtual void addSessionMetadataConfig(const Ref<SessionMetadataConfig>& config) = 0;
    virtual void removeSessionMetadataConfig(const ACE_CString& tag) = 0;
    // Raises 0x88007d2d for a type without session history but with task history.
    virtual void checkSessionTypes() const = 0;

    // Appends a copy of every service definition text in document order; returns their number.
    virtual uint32_t getServiceDefinitions(TextList& definitions) const = 0;
    // Appends a copy of every (package name, version) pair; returns their number.
    virtual uint32_t getPackageVersions(std::vector<PackageVersion>& versions) const = 0;
    virtual const ServiceMap& getServices() const = 0;
    virtual const ACE_CString& getSessionServiceName(const ACE_CString& type) const = 0;
    virtual Ref<IHistoryConfig> getHistoryConfig() const = 0;
    // Copies the settings of the named paging or journaling store into the
    // caller's object; an unknown name raises 0x89007d25 with the name.
    virtual void getPagingConfiguration(const ACE_CString& storeName, PagingConfiguration& configuration) const = 0;
    virtual bool isBlockHostOnTimeout() const = 0;
    virtual bool isBlockHostOnVersionMismatch() const = 0;
    virtual bool hasService(const ACE_CString& name) const = 0;
};

#endif
