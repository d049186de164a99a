#ifndef SERVERS_LUM_LUMXMLORKSECTION_H
#define SERVERS_LUM_LUMXMLORKSECTION_H

#include "LumXmlOsType.h"

#include <ace/SString.h>

#include <cstdint>
#include <map>

// The ork section of an application profile: which resource to lease for
// the application's session manager, how long to wait for it to start and
// to stop, where it works, and one entry per host OS type. Read afresh from
// the profile before each use; every parse rebuilds the ORK values and the
// entries, while the KELO version keeps its last value when absent.
//
// The parsing operations raise (VorException); a failure leaves the section
// partly filled.
class XmlOrkSection {
public:
    XmlOrkSection() = default;
    virtual ~XmlOrkSection() = default;

    // A profile without a KELO element raises 0xC80061B9 ("KELO", name).
    void parse(const ACE_CString& profileXml, const ACE_CString& appName);
    void parse(const ACE_CString& profileXml, const ACE_CString& appName, bool sharedTopAvailable);

    const ACE_CString& getResReq() const { return resReq_; }
    const ACE_CString& getResourceGroupName() const { return resourceGroupName_; }
    const ACE_CString& getWorkDir() const { return workDir_; }
    const ACE_CString& getVersion() const { return version_; }
    // Seconds; a text that reads as 0 gives the default (60 and 300).
    int32_t getStartUpTimeout() const;
    int32_t getShutDownTimeout() const;

    // The entry of that OS type, else the "all" entry, which is built (for
    // the first OS type that needs it) and then serves every OS type without
    // an entry until the next parse. None at all raises 0xC80061BA (type,
    // application name).
    XmlOsType getOsType(const ACE_CString& osTypeName, const ACE_CString& appName);
    const std::map<ACE_CString, XmlOsType>& getOsTypes() const { return osTypes_; }

private:
    ACE_CString resReq_;
    ACE_CString resourceGroupName_ = "ManagementHosts";
    ACE_CString startUpTimeout_ = "60";
    ACE_CString shutDownTimeout_ = "300";
    ACE_CString workDir_ = "${ANK_SHARED_TOP}/kelo/work";
    ACE_CString version_;
    // By name, byte order.
    std::map<ACE_CString, XmlOsType> osTypes_;
    bool sharedTopAvailable_ = true;
};

#endif
