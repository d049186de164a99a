#ifndef SERVERS_TEP_DAEMON_SERVICEDESCRIPTOR_H
#define SERVERS_TEP_DAEMON_SERVICEDESCRIPTOR_H

#include <ace/SString.h>
#include <xercesc/util/XercesDefs.hpp>

#include <cstdint>

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace tep {

class ServiceProperty;

// Reads a service definition (the Service element of an application profile)
// into a service property: name, package, debug setting, default flag,
// instance limit and deployment time-out; the osType entries that match the
// property's resource (else the "all" entry), with their env variables set
// before their commands and paths are expanded; the Control section's rules.
// Xerces must be initialised. External DTDs and entities are never read.
class ServiceDescriptor {
public:
    // The property is not owned.
    explicit ServiceDescriptor(ServiceProperty& property);
    virtual ~ServiceDescriptor() = default;
    ServiceDescriptor(const ServiceDescriptor&) = delete;
    ServiceDescriptor& operator=(const ServiceDescriptor&) = delete;

    // Returns 0. Throws a VorException with 0x8a009c7d for a text that is not
    // a well-formed document with a root element, and the setters' errors
    // for bad settings (those read before stay in the property).
    int32_t parse(const ACE_CString& xmlText);

private:
    // One reader per element; each does nothing without an element.
    void parseServiceSection(const xercesc::DOMElement* element);
    void parseAllOsTypeSection(const xercesc::DOMElement* element);
    void parseOsTypeSection(const xercesc::DOMElement* element, bool checkOsType);
    void parseEnvSection(const xercesc::DOMElement* element);
    void parseControlSection(const xercesc::DOMElement* element);
    void parseControlTimeoutSection(const xercesc::DOMElement* element);
    void parseControlReturnCodeSection(const xercesc::DOMElement* element);
    void parseControlMethodSection(const xercesc::DOMElement* element);
    void parseControlMethodTimeoutSection(const xercesc::DOMElement* element, const ACE_CString& method);
    void parseControlMethodExitSection(const xercesc::DOMElement* element, const ACE_CString& method);
    void parseControlMethodReturnSection(const xercesc::DOMElement* element, const ACE_CString& method);
    void parseControlMethodExceptionSection(const xercesc::DOMElement* element, const ACE_CString& method);

    ServiceProperty& property_;
};

}  // namespace tep

#endif
