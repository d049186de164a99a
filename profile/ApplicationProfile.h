#ifndef PROFILE_APPLICATIONPROFILE_H
#define PROFILE_APPLICATIONPROFILE_H

#include "profile/BoundaryManagerConfigurator.h"
#include "profile/IApplicationProfile.h"
#include "profile/OrkTepExecution.h"
#include "profile/PagingConfiguration.h"
#include "profile/ServiceControl.h"
#include "profile/SessionType.h"

#include <ace/SString.h>
#include <xercesc/util/XercesDefs.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <set>

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

// The model of one application profile, read from its XML text by init:
// consumer and scheduling values, the KELO section (session manager,
// instance manager, history, paging and journaling stores), session types,
// services with their checked control sections, the GUID and package
// versions. The document is parsed without validation (validating against
// the schema is the registry's business) and never loads external entities.
class ApplicationProfile : public virtual IApplicationProfile {
public:
    ApplicationProfile();
    ~ApplicationProfile() override;
    ApplicationProfile(const ApplicationProfile&) = delete;
    ApplicationProfile& operator=(const ApplicationProfile&) = delete;

    int32_t init(const ACE_Message_Block* profileText) override;
    // Reads the whole document and runs the whole-document checks; raises.
    void parse(const ACE_CString& profileText);

    const ACE_CString& getApplicationName() const override { return applicationName_; }
    const ACE_CString& getConsumerId() const override { return consumerId_; }
    uint32_t getDefaultNumOfServices() const override { return defaultNumOfServices_; }
    const ACE_CString& getResReq() const override { return resReq_; }
    const ACE_CString& getResourceGroupName() const override { return resourceGroupName_; }
    const ACE_CString& getOrkResourceGroupName() const override { return orkResourceGroupName_; }
    bool isPreStartApplication() const override { return preStartApplication_; }
    uint32_t getNumOfPreloadedServices() const override { return numOfPreloadedServices_; }
    const ACE_CString& getPolicy() const override { return policy_; }
    uint32_t getTransientDisconnectionTimeout() const override { return transientDisconnectionTimeout_; }
    float getTaskHighWaterMark() const override { return taskHighWaterMark_; }
    float getTaskLowWaterMark() const override { return taskLowWaterMark_; }
    uint32_t getResourceBalanceInterval() const override { return resourceBalanceInterval_; }
    uint32_t getSessionSchedulingInterval() const override { return sessionSchedulingInterval_; }
    uint32_t getApplicationLingerTime() const override { return applicationLingerTime_; }
    uint32_t getOrkRecoveryTime() const override { return orkRecoveryTime_; }
    bool isFlushDataAsap() const override { return flushDataAsap_; }
    uint32_t getIoRetryDelay() const override { return ioRetryDelay_; }
    const ACE_CString& getApplicationProfileGuid() const override { return profileGuid_; }
    void setApplicationProfileGuid(const ACE_CString& guid) override { profileGuid_ = guid; }
    uint32_t getTepStartUpTimeout() const override { return tepStartUpTimeout_; }
    boundaryManager::IBoundaryManagerConfigurator& getBoundaryManagerConfigurator() override { return boundary_; }

    bool getTepRunAs(const ACE_CString& hostType, ACE_CString& runAs) override;
    bool getTepStartCmd(const ACE_CString& hostType, ACE_CString& startCmd) override;
    bool getTepWorkDir(const ACE_CString& hostType, ACE_CString& workDir) override;
    bool getTepEnvironment(const ACE_CString& hostType, TextList& environment) override;

    bool hasSessionType(const ACE_CString& type) const override;
    uint32_t getSessionPriority(const ACE_CString& type) const override;
    uint32_t getSessionExpiryTime(const ACE_CString& type) const override;
    bool isSessionRecoverable(const ACE_CString& type) const override;
    const ACE_CString& getPersistSessionHistory(const ACE_CString& type) const override;
    const ACE_CString& getPersistTaskHistory(const ACE_CString& type) const override;
    uint32_t getTaskRetryLimit(const ACE_CString& type) const override;
    uint32_t getSuspendGracePeriod(const ACE_CString& type) const override;
    uint32_t getTaskCleanupPeriod(const ACE_CString& type) const override;
    int32_t getReclaimGracePeriod(const ACE_CString& type) const override;
    bool isAbortSessionIfTaskFail(const ACE_CString& type) const override;
    uint32_t getSessionRetryLimit(const ACE_CString& type) const override;
    const SessionType* getSessionType(const ACE_CString& type) const override;

    bool getSessionMetadataConfig(const ACE_CString& tag, Ref<SessionMetadataConfig>& config) override;
    bool findSessionMetadataConfig(const ACE_CString& tag, Ref<SessionMetadataConfig>& config) override;
    void addSessionMetadataConfig(const Ref<SessionMetadataConfig>& config) override;
    void removeSessionMetadataConfig(const ACE_CString& tag) override;
    void checkSessionTypes() const override;

    uint32_t getServiceDefinitions(TextList& definitions) const override;
    uint32_t getPackageVersions(std::vector<PackageVersion>& versions) const override;
    const ServiceMap& getServices() const override { return services_; }
    const ACE_CString& getSessionServiceName(const ACE_CString& type) const override;
    Ref<IHistoryConfig> getHistoryConfig() const override { return historyConfig_; }
    void getPagingConfiguration(const ACE_CString& storeName, PagingConfiguration& configuration) const override;
    bool isBlockHostOnTimeout() const override { return blockHostOnTimeout_; }
    bool isBlockHostOnVersionMismatch() const override { return blockHostOnVersionMismatch_; }
    bool hasService(const ACE_CString& name) const override { return services_.count(name) > 0; }

private:
    // What one Method element has met so far, for the duplicate rules.
    struct MethodSeen {
        bool timeout = false;
        bool exit = false;
        std::set<int32_t> returnCodes;
        std::set<std::pair<ACE_CString, int32_t>> exceptions;
    };

    // Element readers (ApplicationProfile*.cpp, one file per section).
    void parseDocumentElement(const xercesc::DOMNode* root);
    void parseConsumer(const xercesc::DOMNode* element);
    void parseKeloSection(const xercesc::DOMNode* element);
    void parseOrkSection(const xercesc::DOMNode* element);
    void parseSessionTypes(const xercesc::DOMNode* element);
    void parseApplicationProfileGuid(const xercesc::DOMNode* element);
    void parsePackageVersion(const xercesc::DOMNode* element);
    void parseTepSection(const xercesc::DOMNode* element);
    void parseTepOsTypes(const xercesc::DOMNode* element);
    void readService(const xercesc::DOMNode* element);
    void readServiceOsTypes(const xercesc::DOMNode* element, ServiceDeploymentInfo& info);
    void readServiceOsType(const xercesc::DOMNode* element, ServiceDeploymentInfo& info);
    void parseControl(const xercesc::DOMNode* element, const ACE_CString& service);
    void parseControlCodes(const xercesc::DOMNode* method, const ACE_CString& service);
    service_control::ControlEntry readControlEntry(service_control::ControlKind kind, const xercesc::DOMNode* element,
                                                   const ACE_CString& method, const ACE_CString& service) const;
    void parseTimeoutControl(const xercesc::DOMNode* element, const ACE_CString& method, const ACE_CString& service,
                             MethodSeen& seen);
    void parseExitControl(const xercesc::DOMNode* element, const ACE_CString& method, const ACE_CString& service,
                          MethodSeen& seen);
    void parseReturnControl(const xercesc::DOMNode* element, const ACE_CString& method, const ACE_CString& service,
                            MethodSeen& seen);
    void parseExceptionControl(const xercesc::DOMNode* element, const ACE_CString& method,
                               const ACE_CString& service, MethodSeen& seen);
    void checkProfile();

    // The instance-manager settings of a host type, under the lock; a copy.
    OrkTepExecution findTepExecution(const ACE_CString& hostType);
    // Raises 0x89007d20 with the name when there is no such type.
    const SessionType& sessionType(const ACE_CString& type) const;

    std::map<ACE_CString, std::unique_ptr<SessionType>> sessionTypes_;
    std::map<ACE_CString, Ref<SessionMetadataConfig>> sessionMetadata_;
    ACE_CString profileVersion_;
    ACE_CString applicationName_;
    ACE_CString consumerId_;
    ACE_CString resReq_;
    ACE_CString keloVersion_;
    ACE_CString resourceGroupName_;
    ACE_CString orkResourceGroupName_;
    ACE_CString policy_;
    ACE_CString profileGuid_;
    TextList serviceDefinitions_;
    std::vector<PackageVersion> packageVersions_;
    ServiceMap services_;
    std::map<ACE_CString, OrkTepExecution> tepExecutions_;
    uint32_t defaultNumOfServices_;
    uint32_t numOfPreloadedServices_;
    uint32_t transientDisconnectionTimeout_;
    float taskHighWaterMark_;
    float taskLowWaterMark_;
    uint32_t resourceBalanceInterval_;
    uint32_t sessionSchedulingInterval_;
    uint32_t applicationLingerTime_;
    uint32_t tepStartUpTimeout_;
    bool preStartApplication_;
    bool flushDataAsap_;
    uint32_t ioRetryDelay_;
    uint32_t orkRecoveryTime_;
    std::map<ACE_CString, PagingConfiguration> pagingConfigurations_;
    boundaryManager::BoundaryManagerConfigurator boundary_;
    Ref<IHistoryConfig> historyConfig_;
    // Guards the session metadata registry, the destroyed flag and the
    // instance-manager settings that lookups may add or retarget.
    mutable std::recursive_mutex mutex_;
    bool destroyed_;
    bool blockHostOnTimeout_;
    bool blockHostOnVersionMismatch_;
};

#endif
