#ifndef SERVERS_TEP_DAEMON_SERVICEPROPERTY_H
#define SERVERS_TEP_DAEMON_SERVICEPROPERTY_H

#include "servers/tep/daemon/settings/ActionsPair.h"
#include "messaging/wire/TaskRecords.h"
#include "common/xml/VorXmlUtil.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>
#include <vector>

// The settings and run-time record of one service instance, one per broker.
// General half (ServiceProperty.cpp): filled by init or initGroup from the
// allocation, by parse from the service definition, and at run time. It
// computes the deployment directory, expands ${name} variables and keeps
// the service process's own environment.
// Error-handling half (setters in ServicePropertyControl.cpp, lookups in
// ServicePropertyLookups.cpp, code lists in ControlCodes.h): per method,
// what a time-out, an exit, a returned control code or an exception does to
// the instance, to the workload and to the replay files. Setters throw a
// VorException for a bad setting and then leave the tables as they were;
// lookups never fail and answer built-in defaults.
// Used by its broker's thread only; nothing is locked.
namespace tep {

class ServiceProperty {
public:
    typedef std::vector<ControlCodeEntry> ControlCodeList;

    ServiceProperty(const ACE_CString& instanceKey, int32_t instanceCount);
    virtual ~ServiceProperty();
    ServiceProperty(const ServiceProperty&) = delete;
    ServiceProperty& operator=(const ServiceProperty&) = delete;

    // An empty version stores "0". The deployment directory becomes
    // <KELO_HOME>/deploy[/<consumer id>]/<name>.v<version>.
    void init(const ACE_CString& applicationName, const ACE_CString& version, const ACE_CString& serviceDefinition,
              const ACE_CString& resource);
    // packageList is not owned and must outlive the property's use of it.
    void initGroup(const ACE_CString& applicationName, const ACE_CString& serviceDefinition,
                   const ACE_CString& resource, const ACE_CString& consumerId, const TextPairVector* packageList);
    // Reads the service definition into the settings and completes the
    // service's environment. Never throws: 0, or the error code with the
    // error kept as the thread's last error.
    int32_t parse();
    // Whether the osType name equals the resource exactly.
    bool checkPlatform(const ACE_CString& osTypeName) const;
    // With a package list, takes the package's version from it and moves
    // the deployment directory to the package.
    void setPackageName(const ACE_CString& name);
    // Store the text with its variables expanded; the start command gets the
    // deployment directory in double quotes.
    void setStartCmd(const ACE_CString& text);
    void setWorkDir(const ACE_CString& text);
    void setPreExecCmd(const ACE_CString& text);
    void setLogDirectory(const ACE_CString& text);
    void setDeploymentTimeout(const ACE_CString& seconds);
    // PATH entries go in front of the service's program path; with replace
    // set, PATH becomes value:program path. Other names: replace, or keep
    // the first definition.
    void addEnv(const ACE_CString& name, const ACE_CString& value, bool replace);
    // Expands ${KELO_DEPLOY_DIR}, ${ANK_MACHINE_TYPE}, ${KELO_HOME}, ${PATH},
    // ${VERSION_NUM} and then the service's own variables, in that order.
    void substEnvMap(ACE_CString& text, bool quote) const;
    bool isSingleOrDefault() const { return instanceCount_ == 1 || isDefault_; }

    const ACE_CString& getInstanceKey() const { return instanceKey_; }
    const ACE_CString& getDeployDir() const { return deployDir_; }
    const ACE_CString& getApplicationName() const { return applicationName_; }
    const ACE_CString& getVersion() const { return version_; }
    const ACE_CString& getPackageDirName() const { return packageDirName_; }
    const ACE_CString& getServiceDefinition() const { return serviceDefinition_; }
    const ACE_CString& getResource() const { return resource_; }
    const TextPairVector* getPackageList() const { return packageList_; }
    const ACE_CString& getConsumerId() const { return consumerId_; }
    const ACE_CString& getPackageName() const { return packageName_; }
    bool getHasPackage() const { return hasPackage_; }
    const ACE_CString& getServiceName() const { return serviceName_; }
    void setServiceName(const ACE_CString& name) { serviceName_ = name; }
    bool getIsDefault() const { return isDefault_; }
    void setIsDefault(bool isDefault) { isDefault_ = isDefault; }
    int32_t getMaxOtherInstances() const { return maxOtherInstances_; }
    void setMaxOtherInstances(int32_t count) { maxOtherInstances_ = count; }
    const ACE_CString& getStartCmd() const { return startCmd_; }
    const ACE_CString& getWorkDir() const { return workDir_; }
    const ACE_CString& getPreExecCmd() const { return preExecCmd_; }
    const ACE_CString& getLogDirectory() const { return logDirectory_; }
    const ACE_CString& getPackageUrl() const { return packageUrl_; }
    void setPackageUrl(const ACE_CString& url) { packageUrl_ = url; }
    const ACE_CString& getHostName() const { return hostName_; }
    const ACE_CString& getSiProcessId() const { return siProcessId_; }
    void setSiProcessId(const ACE_CString& processId) { siProcessId_ = processId; }
    int32_t getInterruptEvent() const { return interruptEvent_; }
    void setInterruptEvent(int32_t event) { interruptEvent_ = event; }
    int32_t getInstanceCount() const { return instanceCount_; }
    // The service process's own variables, by name in byte order.
    const vor::NameValueMap& getEnv() const { return env_; }
    const ACE_CString& getLibPath() const { return libPath_; }
    const ACE_CString& getExePath() const { return exePath_; }
    const ACE_CString& getKeloHome() const { return keloHome_; }

    // --- error-handling configuration ---

    // Setters of the Control section; every argument is the attribute's
    // text, empty when absent.
    void setServiceTimeoutActions(const ACE_CString& method, const ACE_CString& duration, const ACE_CString& actionOnSI,
                                  const ACE_CString& actionOnWorkload, const ACE_CString& customizedDebugAction);
    void setServiceExitActions(const ACE_CString& method, const ACE_CString& actionOnSI,
                               const ACE_CString& actionOnWorkload, const ACE_CString& customizedDebugAction);
    // An empty codes text is stored as "0", the fallback for every code.
    void setServiceReturnActions(const ACE_CString& method, const ACE_CString& codes, const ACE_CString& actionOnSI,
                                 const ACE_CString& actionOnWorkload, const ACE_CString& customizedDebugAction);
    void setServiceExceptionActions(const ACE_CString& method, const ACE_CString& type, const ACE_CString& codes,
                                    const ACE_CString& actionOnSI, const ACE_CString& actionOnWorkload,
                                    const ACE_CString& customizedDebugAction);
    // Empty means none.
    void setDebugSetting(const ACE_CString& setting);
    DebugSetting getDebugSetting() const { return debugSetting_; }

    SiAction getActionOnSIForServiceTimeout(ServiceMethod method) const;
    WorkloadAction getActionOnWorkloadForServiceTimeout(ServiceMethod method) const;
    DebugAction getDebugActionForServiceTimeout(ServiceMethod method) const;
    // Seconds, 0 for no limit. Register defaults to 60; method 2 (re-register)
    // is three times register; sessionUpdate is sessionEnter's.
    int32_t getMethodTimeout(ServiceMethod method) const;
    SiAction getActionOnSIForServiceExit(ServiceMethod method) const;
    WorkloadAction getActionOnWorkloadForServiceExit(ServiceMethod method) const;
    DebugAction getDebugActionForServiceExit(ServiceMethod method) const;
    // The actions on the instance and on the workload for a return code, from
    // one look-up (every task's return asks for both); the debug action is
    // left unset, as it is looked up for another method
    // (getDebugActionForServiceReturn).
    ActionsPair getActionsForServiceReturn(ServiceMethod method, int32_t code) const;
    SiAction getActionOnSIForServiceReturn(ServiceMethod method, int32_t code) const {
        return getActionsForServiceReturn(method, code).actionOnSI;
    }
    WorkloadAction getActionOnWorkloadForServiceReturn(ServiceMethod method, int32_t code) const {
        return getActionsForServiceReturn(method, code).actionOnWorkload;
    }
    DebugAction getDebugActionForServiceReturn(ServiceMethod method, int32_t code) const;
    SiAction getActionOnSIForServiceException(ServiceMethod method, ExceptionType type, int32_t code) const;
    WorkloadAction getActionOnWorkloadForServiceException(ServiceMethod method, ExceptionType type, int32_t code) const;
    DebugAction getDebugActionForServiceException(ServiceMethod method, ExceptionType type, int32_t code) const;
    // Warns about each of createService to sessionLeave whose return or
    // exception configuration has no entry for code 0.
    void checkDefaultControlCode() const;

    // Throws 0x8A009C86 for an empty list or a character outside "+-,:0123456789 ".
    static void validateCodes(const ACE_CString& codes, const ACE_CString& kind, const ACE_CString& method,
                              const ACE_CString& actionOnSI, const ACE_CString& actionOnWorkload);

    int32_t getControlCode() const { return controlCode_; }
    void setControlCode(int32_t code) { controlCode_ = code; }
    SiAction getLastActionOnSI() const { return lastActionOnSI_; }
    void setLastActionOnSI(SiAction action) { lastActionOnSI_ = action; }
    WorkloadAction getLastActionOnWorkload() const { return lastActionOnWorkload_; }
    void setLastActionOnWorkload(WorkloadAction action) { lastActionOnWorkload_ = action; }
    // Resets both last actions to 0.
    void clear();

private:
    struct CodeLookup;

    void computeDeployDir(const ACE_CString& name, const ACE_CString& version);
    void setLibraryPath();
    const ActionsPair* findTimeout(ServiceMethod method) const;
    const ActionsPair* findExit(ServiceMethod method) const;
    const ControlCodeList* returnList(ServiceMethod method) const;
    const ControlCodeList* exceptionList(ServiceMethod method, ExceptionType type) const;
    const ActionsPair* matchControlCode(const ControlCodeList* list, ServiceMethod method, int32_t code,
                                        const CodeLookup& lookup) const;

    ACE_CString instanceKey_;
    ACE_CString deployDir_;
    ACE_CString applicationName_;
    ACE_CString version_;
    ACE_CString packageDirName_;
    ACE_CString serviceDefinition_;
    ACE_CString resource_;
    const TextPairVector* packageList_ = nullptr;
    ACE_CString consumerId_;
    ACE_CString packageName_;
    bool isDefault_ = false;
    int32_t maxOtherInstances_ = 0;
    ACE_CString serviceName_;
    ACE_CString startCmd_;
    bool hasPackage_ = false;
    ACE_CString workDir_;
    ACE_CString preExecCmd_;
    ACE_CString packageUrl_;
    ACE_CString hostName_;
    ACE_CString siProcessId_;
    int32_t interruptEvent_ = 0;
    int32_t instanceCount_;
    vor::NameValueMap env_;
    ACE_CString logDirectory_;
    ACE_CString libPath_;
    ACE_CString exePath_;
    ACE_CString keloHome_;

    std::map<ServiceMethod, TimeoutEntry> timeoutActions_;
    std::map<ServiceMethod, ActionsPair> exitActions_;
    std::map<ServiceMethod, ControlCodeList> returnActions_;
    std::map<ServiceMethod, std::map<ExceptionType, ControlCodeList>> exceptionActions_;
    DebugSetting debugSetting_ = DEBUG_SETTING_CUSTOMIZED;
    int32_t controlCode_ = 0;
    SiAction lastActionOnSI_ = SI_ACTION_UNKNOWN;
    WorkloadAction lastActionOnWorkload_ = WORKLOAD_UNKNOWN;
};

}  // namespace tep

#endif
