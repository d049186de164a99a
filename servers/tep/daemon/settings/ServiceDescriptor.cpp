#include "servers/tep/daemon/settings/ServiceDescriptor.h"

#include "servers/tep/daemon/settings/ServiceProperty.h"
#include "servers/tep/daemon/support/TepErrors.h"
#include "base/TextUtil.h"
#include "common/xml/VorDOMErrorReporter.h"
#include "base/VorException.h"
#include "common/xml/VorXmlUtil.h"
#include "common/xml/XmlSafety.h"
#include "common/xml/XmlText.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cctype>
#include <exception>
#include <strings.h>

using xercesc::DOMElement;

namespace {

VOR_LOGGER_REF(serviceDescriptorLogger, "tep.backend.ServiceDescriptor")

[[noreturn]] void raiseParseError(const ACE_CString& message) {
    vor::throwError(tep::SERVICE_DEFINITION_INVALID, "", VOR_LOCATION, vor::ArgList{message});
}

ACE_CString attribute(const DOMElement* element, const char* name) {
    return VorXmlUtil::getAttributeValue(element, name);
}

bool named(const DOMElement* element, const char* name) {
    return VorXmlUtil::getNodeName(element) == name;
}

// The decimal number at the start of the text; 0 when it does not begin with a digit.
int32_t leadingNumber(const ACE_CString& text) {
    return text.length() > 0 && std::isdigit(static_cast<unsigned char>(text[0])) ? toLong(text) : 0;
}

// Child elements in document order; other nodes are skipped.
template <class Visit>
void forEachChildElement(const DOMElement* element, Visit visit) {
    for (const DOMElement* child = element->getFirstElementChild(); child; child = child->getNextElementSibling())
        visit(child);
}

}  // namespace

namespace tep {

ServiceDescriptor::ServiceDescriptor(ServiceProperty& property) : property_(property) {}

int32_t ServiceDescriptor::parse(const ACE_CString& xmlText) {
    vor::SafeDomParser parser;
    // A document is validated only when it names a grammar.
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Auto);
    // Without an error handler Xerces does not stop at malformed text: it
    // leaves a partial or empty document, which would load as another
    // definition. The reporter keeps the fatal errors, which are raised.
    VorDOMErrorReporter reporter(false);
    parser.setErrorHandler(&reporter);
    try {
        parser.parse(*vor::memorySource(xmlText));
    } catch (const xercesc::XMLException& e) {
        raiseParseError(VorXmlUtil::transcode(e.getMessage()));
    } catch (const xercesc::DOMException& e) {
        raiseParseError(VorXmlUtil::transcode(e.getMessage()));
    } catch (const xercesc::SAXException& e) {
        raiseParseError(VorXmlUtil::transcode(e.getMessage()));
    } catch (const xercesc::OutOfMemoryException&) {
        raiseParseError("OutOfMemoryException");
    } catch (const std::exception& e) {
        raiseParseError(e.what());
    } catch (...) {
        raiseParseError("");
    }
    if (reporter.hadErrors()) raiseParseError(reporter.getMessage());
    const xercesc::DOMDocument* document = parser.getDocument();
    const DOMElement* root = document ? document->getDocumentElement() : nullptr;
    if (!root) raiseParseError("The service definition has no root element.");
    const ACE_CString rootName = VorXmlUtil::getNodeName(root);
    if (rootName != "Service")
        LOG4CXX_DEBUG(serviceDescriptorLogger(),
                      "ServiceDescriptor::parse(): Bad root name <" << rootName.c_str() << "> of service profile xml.");
    parseServiceSection(root);
    return 0;
}

void ServiceDescriptor::parseServiceSection(const DOMElement* element) {
    if (!element) return;
    property_.setServiceName(attribute(element, "name"));
    property_.setPackageName(attribute(element, "packageName"));
    property_.setDebugSetting(attribute(element, "debugSetting"));
    property_.setIsDefault(strcasecmp(attribute(element, "default").c_str(), "true") == 0);
    property_.setMaxOtherInstances(leadingNumber(attribute(element, "maxOtherInstances")));
    property_.setDeploymentTimeout(attribute(element, "deploymentTimeout"));
    forEachChildElement(element, [this](const DOMElement* child) {
        if (named(child, "osTypes"))
            parseAllOsTypeSection(child);
        else if (named(child, "Control"))
            parseControlSection(child);
    });
}

void ServiceDescriptor::parseAllOsTypeSection(const DOMElement* element) {
    if (!element) return;
    forEachChildElement(element, [this](const DOMElement* child) {
        if (named(child, "osType")) parseOsTypeSection(child, true);
    });
    if (property_.getStartCmd().length() > 0) return;
    for (const DOMElement* child = element->getFirstElementChild(); child; child = child->getNextElementSibling()) {
        if (named(child, "osType") && attribute(child, "name") == "all") {
            LOG4CXX_DEBUG(serviceDescriptorLogger(), "ServiceDescriptor::parseAllOsTypeSection(): Using the all section.");
            parseOsTypeSection(child, false);
            return;
        }
    }
}

void ServiceDescriptor::parseOsTypeSection(const DOMElement* element, bool checkOsType) {
    if (!element) return;
    if (checkOsType && !property_.checkPlatform(attribute(element, "name"))) return;
    const ACE_CString startCmd = attribute(element, "startCmd");
    const ACE_CString workDir = attribute(element, "workDir");
    property_.setPackageUrl(attribute(element, "packageUrl"));
    const ACE_CString preExecCmd = attribute(element, "preExecCmd");
    const ACE_CString logDirectory = attribute(element, "logDirectory");
    forEachChildElement(element, [this](const DOMElement* child) {
        if (named(child, "env")) parseEnvSection(child);
    });
    // After the env entries, so that these texts can use the entry's own variables.
    property_.setStartCmd(startCmd);
    property_.setWorkDir(workDir);
    property_.setPreExecCmd(preExecCmd);
    property_.setLogDirectory(logDirectory);
}

void ServiceDescriptor::parseEnvSection(const DOMElement* element) {
    if (!element || !element->getFirstChild()) return;
    property_.addEnv(attribute(element, "name"), VorXmlUtil::getNodeValue(element->getFirstChild()), false);
}

void ServiceDescriptor::parseControlSection(const DOMElement* element) {
    if (!element) return;
    forEachChildElement(element, [this](const DOMElement* child) {
        if (named(child, "Timeout"))
            parseControlTimeoutSection(child);
        else if (named(child, "ControlCode"))
            parseControlReturnCodeSection(child);
        else if (named(child, "Method"))
            parseControlMethodSection(child);
    });
}

void ServiceDescriptor::parseControlTimeoutSection(const DOMElement* element) {
    if (!element) return;
    const ACE_CString method = attribute(element, "method");
    const ACE_CString duration = attribute(element, "duration");
    const ACE_CString debugAction = attribute(element, "customizedDebugAction");
    property_.setServiceTimeoutActions(method, duration, "", "", debugAction);
}

void ServiceDescriptor::parseControlReturnCodeSection(const DOMElement* element) {
    if (!element) return;
    const ACE_CString method = attribute(element, "method");
    const ACE_CString action = attribute(element, "action");
    const ACE_CString code = attribute(element, "code");
    const ACE_CString debugAction = attribute(element, "customizedDebugAction");
    property_.setServiceReturnActions(method, code, action, "", debugAction);
}

void ServiceDescriptor::parseControlMethodSection(const DOMElement* element) {
    if (!element) return;
    const ACE_CString method = attribute(element, "name");
    forEachChildElement(element, [this, &method](const DOMElement* child) {
        if (named(child, "Timeout"))
            parseControlMethodTimeoutSection(child, method);
        else if (named(child, "Exit"))
            parseControlMethodExitSection(child, method);
        else if (named(child, "Return"))
            parseControlMethodReturnSection(child, method);
        else if (named(child, "Exception"))
            parseControlMethodExceptionSection(child, method);
    });
}

void ServiceDescriptor::parseControlMethodTimeoutSection(const DOMElement* element, const ACE_CString& method) {
    if (!element) return;
    property_.setServiceTimeoutActions(method, attribute(element, "duration"), attribute(element, "actionOnSI"),
                                       attribute(element, "actionOnWorkload"),
                                       attribute(element, "customizedDebugAction"));
}

void ServiceDescriptor::parseControlMethodExitSection(const DOMElement* element, const ACE_CString& method) {
    if (!element) return;
    property_.setServiceExitActions(method, attribute(element, "actionOnSI"), attribute(element, "actionOnWorkload"),
                                    attribute(element, "customizedDebugAction"));
}

void ServiceDescriptor::parseControlMethodReturnSection(const DOMElement* element, const ACE_CString& method) {
    if (!element) return;
    property_.setServiceReturnActions(method, attribute(element, "controlCode"), attribute(element, "actionOnSI"),
                                      attribute(element, "actionOnWorkload"),
                                      attribute(element, "customizedDebugAction"));
}

void ServiceDescriptor::parseControlMethodExceptionSection(const DOMElement* element, const ACE_CString& method) {
    if (!element) return;
    property_.setServiceExceptionActions(method, attribute(element, "type"), attribute(element, "controlCode"),
                                         attribute(element, "actionOnSI"), attribute(element, "actionOnWorkload"),
                                         attribute(element, "customizedDebugAction"));
}

}  // namespace tep
