#ifndef KELODEPLOY_DEPLOYXML_H
#define KELODEPLOY_DEPLOYXML_H

#include <ace/SString.h>
#include <xercesc/dom/DOMNode.hpp>

namespace deployment {

class DeployProperty;

// Reads a package descriptor into a DeployProperty: Deployment >
// install/uninstall > osTypes > osType (name, startCmd, timeout,
// successCodes) > env (name, text). Per osTypes, the entries named for the
// host apply; when none gives a command, the first one named "all" does.
// External entities and DTDs are never loaded.
class DeployXML {
public:
    explicit DeployXML(DeployProperty* target);
    virtual ~DeployXML();
    DeployXML(const DeployXML&) = delete;
    DeployXML& operator=(const DeployXML&) = delete;

    // 0; a descriptor that cannot be read throws the descriptor error
    // 0x870153db (VorException).
    int parse(const ACE_CString& text);

    void parseDeploymentSection(const xercesc::DOMNode* node);
    void parseInstallSection(const xercesc::DOMNode* node);
    void parseUninstallSection(const xercesc::DOMNode* node);
    void parseAllOsTypeSection(const xercesc::DOMNode* node, int section);
    void parseOsTypeSection(const xercesc::DOMNode* node, int section, bool checkName);
    void parseEnvSection(const xercesc::DOMNode* node, int section);

private:
    DeployProperty* target_;
};

}  // namespace deployment

#endif
