#ifndef PROFILE_ORKTEPEXECUTION_H
#define PROFILE_ORKTEPEXECUTION_H

#include "common/xml/VorXmlUtil.h"

#include <ace/SString.h>
#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

// How the session manager starts an instance manager on a host of one type:
// start command, work directory, account and environment ("name=value"
// texts in order). Filled from an osType element of the profile and
// completed with built-in defaults for the host type, or made from the
// defaults alone ("generated"). Placeholders "${name}" are replaced from the
// variables defined so far; those of unknown variables stay as text.
class OrkTepExecution {
public:
    // The host type that the single-host stack's resource file gives its
    // Linux hosts. It gets the flat layout of the stack folder, with
    // LD_LIBRARY_PATH and without a PATH of library folders.
    static constexpr const char* LINUX_HOST_TYPE = "Linux64";

    explicit OrkTepExecution(const ACE_CString& name);
    virtual ~OrkTepExecution() = default;

    // Fills the settings from the osType element; raises 0x89007d1d or
    // 0x89007d07 for a missing node or one that is not an element.
    void parse(const xercesc::DOMNode* osType, const ACE_CString& version);
    // Fills a generated object from the defaults of its host type.
    void setDefaults(const ACE_CString& version);
    // Points a generated object at another host type; nothing happens for one
    // read from the profile or one that already has that name.
    void retarget(const ACE_CString& name, const ACE_CString& version);
    // Replaces the placeholders of the variables that have a value, in name
    // order; an inserted value is not scanned again for its own name.
    static void substituteVariables(ACE_CString& text, const vor::NameValueMap& variables);

    const ACE_CString& getName() const { return name_; }
    const ACE_CString& getStartCmd() const { return startCmd_; }
    const ACE_CString& getWorkDir() const { return workDir_; }
    const ACE_CString& getRunAs() const { return runAs_; }
    bool isGenerated() const { return generated_; }
    const vor::TextList& getEnvironment() const { return environment_; }

private:
    // Sets the variable and appends its "name=value" entry.
    void define(vor::NameValueMap& variables, const ACE_CString& name, const ACE_CString& value);
    void applyMachineType(vor::NameValueMap& variables);
    void applyPreload(vor::NameValueMap& variables);
    void applyHome(vor::NameValueMap& variables);
    void applyPath(vor::NameValueMap& variables);
    void applyLibraryPath(vor::NameValueMap& variables);
    void substituteCommandAndDirectory(const vor::NameValueMap& variables);

    ACE_CString name_;
    ACE_CString startCmd_;
    ACE_CString workDir_;
    ACE_CString runAs_;
    bool generated_;
    vor::TextList environment_;
};

#endif
