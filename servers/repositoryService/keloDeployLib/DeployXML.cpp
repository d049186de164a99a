#include "servers/repositoryService/keloDeployLib/DeployXML.h"

#include "servers/repositoryService/keloDeployLib/DeployMessages.h"
#include "servers/repositoryService/keloDeployLib/DeployProperty.h"
#include "base/VorException.h"
#include "common/logging/VorTraceDebugger.h"
#include "common/xml/VorXmlUtil.h"
#include "common/xml/XmlSafety.h"
#include "common/xml/XmlText.h"
#include "base/VorLogger.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

namespace deployment {

namespace {

using xercesc::DOMElement;
using xercesc::DOMNode;

const char* const DEPLOY_XML_UNIT = "DplDeployXML";

VOR_LOGGER(deployXMLLogger, "CLI.dpl.download.DeployXML")

[[noreturn]] void descriptorError(long line, const ACE_CString& argument) {
    vor::throwError(DESCRIPTOR_ERROR, "", vor::location(DEPLOY_XML_UNIT, line), {argument});
}

bool isElement(const DOMNode* node) { return node && node->getNodeType() == DOMNode::ELEMENT_NODE; }

bool named(const DOMNode* node, const char* name) {
    return isElement(node) && VorXmlUtil::transcodeOrEmpty(node->getNodeName()) == name;
}

ACE_CString attribute(const DOMNode* node, const char* name) {
    const vor::XmlText key(name);
    return VorXmlUtil::transcodeOrEmpty(static_cast<const DOMElement*>(node)->getAttribute(key.get()));
}

template <class Visit>
void eachChild(const DOMNode* node, const char* name, Visit visit) {
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
        if (named(child, name)) visit(child);
}

}  // namespace

// The library's start and end count their calls without a lock of their own.
static std::mutex& libraryLock() {
    static std::mutex lock;
    return lock;
}

DeployXML::DeployXML(DeployProperty* target) : target_(target) {
    VorTraceDebugger trace(deployXMLLogger(), "DeployXML::DeployXML");
    std::lock_guard<std::mutex> guard(libraryLock());
    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (const xercesc::XMLException& e) {
        LOG4CXX_DEBUG(deployXMLLogger(), "DeployXML::DeployXML: Failed to start XML parser. Error "
                                    << VorXmlUtil::transcodeOrEmpty(e.getMessage()).c_str());
    }
}

DeployXML::~DeployXML() {
    VorTraceDebugger trace(deployXMLLogger(), "DeployXML::~DeployXML");
    std::lock_guard<std::mutex> guard(libraryLock());
    try {
        xercesc::XMLPlatformUtils::Terminate();
    } catch (const xercesc::XMLException& e) {
        LOG4CXX_DEBUG(deployXMLLogger(), "DeployXML::~DeployXML: Failed to cleanup XML parser. Error "
                                    << VorXmlUtil::transcodeOrEmpty(e.getMessage()).c_str());
    }
}

int DeployXML::parse(const ACE_CString& text) {
    static const char* const scope = "DeployXML::parse()";
    VorTraceDebugger trace(deployXMLLogger(), scope);
    vor::SafeDomParser parser;
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Auto);
    parser.setDisableDefaultEntityResolution(true);
    // Errors become exceptions, so a document is never half read.
    xercesc::HandlerBase errors;
    parser.setErrorHandler(&errors);
    try {
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.c_str()),
                                          static_cast<XMLSize_t>(text.length()), "", false);
        parser.parse(source);
    } catch (const xercesc::XMLException& e) {
        descriptorError(__LINE__, VorXmlUtil::transcodeOrEmpty(e.getMessage()));
    } catch (const xercesc::SAXException& e) {
        descriptorError(__LINE__, VorXmlUtil::transcodeOrEmpty(e.getMessage()));
    } catch (const xercesc::DOMException& e) {
        descriptorError(__LINE__, VorXmlUtil::transcodeOrEmpty(e.getMessage()));
    } catch (const xercesc::OutOfMemoryException& e) {
        descriptorError(__LINE__, VorXmlUtil::transcodeOrEmpty(e.getMessage()));
    } catch (const std::exception& e) {
        descriptorError(__LINE__, e.what());
    } catch (...) {
        descriptorError(__LINE__, "");
    }
    const xercesc::DOMDocument* document = parser.getDocument();
    const DOMElement* root = document ? document->getDocumentElement() : nullptr;
    const ACE_CString rootName = root ? VorXmlUtil::transcodeOrEmpty(root->getNodeName()) : ACE_CString();
    if (rootName != "Deployment") {
        LOG4CXX_DEBUG(deployXMLLogger(), scope << ": Bad root name <" << rootName.c_str() << "> of service profile xml.");
        descriptorError(__LINE__, "");
    }
    parseDeploymentSection(root);
    return 0;
}

void DeployXML::parseDeploymentSection(const DOMNode* node) {
    VorTraceDebugger trace(deployXMLLogger(), "DeployXML::parseDeploymentSection()");
    if (!isElement(node)) return;
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (named(child, "install"))
            parseInstallSection(child);
        else if (named(child, "uninstall"))
            parseUninstallSection(child);
    }
}

void DeployXML::parseInstallSection(const DOMNode* node) {
    VorTraceDebugger trace(deployXMLLogger(), "DeployXML::parseInstallSection()");
    if (!isElement(node)) return;
    eachChild(node, "osTypes", [&](const DOMNode* child) { parseAllOsTypeSection(child, 1); });
}

void DeployXML::parseUninstallSection(const DOMNode* node) {
    VorTraceDebugger trace(deployXMLLogger(), "DeployXML::parseUninstallSection()");
    if (!isElement(node)) return;
    eachChild(node, "osTypes", [&](const DOMNode* child) { parseAllOsTypeSection(child, 0); });
}

void DeployXML::parseAllOsTypeSection(const DOMNode* node, int section) {
    VorTraceDebugger trace(deployXMLLogger(), "DeployXML::parseAllOsTypeSection()");
    if (!isElement(node)) return;
    eachChild(node, "osType", [&](const DOMNode* child) { parseOsTypeSection(child, section, true); });
    ACE_CString command, codes;
    int timeout = 0;
    if (section == 1)
        target_->getInstallCommand(command, timeout, codes);
    else
        target_->getUninstallCommand(command, timeout, codes);
    if (command.length() > 0) return;
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
        if (named(child, "osType") && attribute(child, "name") == "all") {
            parseOsTypeSection(child, section, false);
            return;
        }
}

void DeployXML::parseOsTypeSection(const DOMNode* node, int section, bool checkName) {
    VorTraceDebugger trace(deployXMLLogger(), "DeployXML::parseOsTypeSection()");
    if (!isElement(node)) return;
    if (checkName && !target_->checkPlatform(attribute(node, "name"))) return;
    const ACE_CString command = attribute(node, "startCmd");
    const ACE_CString timeout = attribute(node, "timeout");
    const ACE_CString codes = attribute(node, "successCodes");
    if (section == 1)
        target_->setInstallCommand(command, timeout, codes);
    else
        target_->setUninstallCommand(command, timeout, codes);
    eachChild(node, "env", [&](const DOMNode* child) { parseEnvSection(child, section); });
}

void DeployXML::parseEnvSection(const DOMNode* node, int section) {
    VorTraceDebugger trace(deployXMLLogger(), "DeployXML::parseEnvSection()");
    if (!isElement(node)) return;
    const DOMNode* first = node->getFirstChild();
    if (!first) return;
    target_->addEnv(attribute(node, "name"), VorXmlUtil::transcodeOrEmpty(first->getNodeValue()), section, false);
}

}  // namespace deployment
