#ifndef SERVERS_LUM_LUMXMLOSTYPE_H
#define SERVERS_LUM_LUMXMLOSTYPE_H

#include "common/xml/VorXmlUtil.h"

#include <ace/SString.h>

// How the director starts an application's session manager on a host of one
// OS type: the start command, work directory, run-as user and environment
// ("name=value" texts in order). Texts may hold "${name}" variables; those
// the entry defines are expanded (name by name, in name order), the others
// stay for the orchestration layer and the started process to resolve.
//
// The parsing operations raise (VorException). The forms with
// sharedTopAvailable take the orchestration layer's answer as given; the
// others ask it (VorAnkUtils).
class XmlOsType {
public:
    // The host type of the single-host stack's hosts: its default entry
    // uses the stack folder's layout (bin/ork, lib), as the instance
    // manager's default entry does. Its start command stays
    // "${ANK_TOP}/kelo/bin/ork": the agent reads "${ANK_TOP}/kelo" as the
    // stack folder (it drops the first "kelo" level after "${ANK_TOP}" in a
    // command line), so the program run is <stack>/bin/ork.
    static constexpr const char* LINUX_HOST_TYPE = "Linux64";

    XmlOsType() = default;
    virtual ~XmlOsType() = default;

    // Fills the entry from an osType element's text; defaultWorkDir is the
    // section's work directory, version the profile's. An element without
    // "name" raises 0xC80061B9 ("name").
    void parse(const ACE_CString& osTypeXml, const ACE_CString& defaultWorkDir, const ACE_CString& version);
    void parse(const ACE_CString& osTypeXml, const ACE_CString& defaultWorkDir, const ACE_CString& version,
               bool sharedTopAvailable);
    // The built-in entry "all" made for a host of that OS type.
    void setDefault(const ACE_CString& osTypeName, const ACE_CString& workDir, const ACE_CString& version);
    void setDefault(const ACE_CString& osTypeName, const ACE_CString& workDir, const ACE_CString& version,
                    bool sharedTopAvailable);
    // Without a shared top, the first "${ANK_SHARED_TOP}" of the path
    // becomes "${ANK_CONFDIR}/../..".
    static ACE_CString replaceSharedTop(const ACE_CString& path, bool sharedTopAvailable);

    const ACE_CString& getName() const { return name_; }
    const ACE_CString& getWorkDir() const { return workDir_; }
    const ACE_CString& getStartCmd() const { return startCmd_; }
    const ACE_CString& getRunAs() const { return runAs_; }
    const vor::TextList& getEnv() const { return env_; }

private:
    // Sets the variable and appends its "name=value" entry.
    void define(vor::NameValueMap& variables, const ACE_CString& name, const ACE_CString& value);

    ACE_CString name_;
    ACE_CString workDir_;
    ACE_CString startCmd_;
    ACE_CString runAs_;
    vor::TextList env_;
};

// Whether the orchestration layer offers a shared top directory.
bool isSharedTopAvailable();

#endif
