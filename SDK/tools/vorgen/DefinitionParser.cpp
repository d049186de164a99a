#include "SDK/tools/vorgen/DefinitionParser.h"

#include "SDK/tools/vorgen/ClientDefinition.h"
#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/MessageDefinition.h"
#include "SDK/tools/vorgen/RunScriptDefinition.h"
#include "SDK/tools/vorgen/ServiceDefinition.h"
#include "base/VorUtil.h"
#include "common/xml/VorXmlUtil.h"
#include "common/xml/XmlSafety.h"
#include "common/xml/XmlText.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>

using xercesc::DOMNode;

namespace vorgen {

namespace {

// The longest path handed to the parser, in its characters; a longer one is cut.
constexpr size_t MAX_PATH_CHARS = 1023;
constexpr int UNKNOWN_KIND = -1;

// Element names are compared ignoring case; attribute names are not.
bool isElementNamed(const DOMNode* node, const char16_t* name) {
    return node->getNodeType() == DOMNode::ELEMENT_NODE &&
           xercesc::XMLString::compareIString(node->getNodeName(), name) == 0;
}

ACE_CString attribute(const DOMNode* element, const char* name) {
    ACE_CString value;
    VorXmlUtil::getAttribute(element, name, value);
    return value;
}

ACE_CString lowered(ACE_CString text) {
    vor::toLowerCase(text);
    return text;
}

int kindFromText(const ACE_CString& type) {
    ACE_CString lower = lowered(type);
    if (lower == "message") return DEFINITION_MESSAGE;
    if (lower == "client") return DEFINITION_CLIENT;
    if (lower == "service") return DEFINITION_SERVICE;
    if (lower == "runscript") return DEFINITION_RUNSCRIPT;
    return UNKNOWN_KIND;
}

// The text after the last '/' or '\', or the whole text when it has neither.
ACE_CString baseName(const ACE_CString& path) {
    const char* text = path.c_str();
    const char* start = text;
    for (const char* p = text; *p; ++p)
        if (*p == '/' || *p == '\\') start = p + 1;
    return ACE_CString(start);
}

DefinitionBase* createDefinition(const DOMNode* element, int kind) {
    ACE_CString name = attribute(element, "name");
    ACE_CString nameSpace = attribute(element, "namespace");
    switch (kind) {
    case DEFINITION_MESSAGE: {
        int nativeSerialization = lowered(attribute(element, "serialization")) == "native" ? 1 : 0;
        bool autoVersioning = false;
        VorXmlUtil::getBoolAttribute(element, "autoversioning", autoVersioning);
        uint32_t version = 0;
        VorXmlUtil::getIntAttribute(element, "version", version);
        return new MessageDefinition(name, nativeSerialization, nameSpace, autoVersioning,
                                     static_cast<int>(version));
    }
    case DEFINITION_CLIENT: {
        ACE_CString application = attribute(element, "application");
        int async = lowered(attribute(element, "mode")) == "async" ? 1 : 0;
        return new ClientDefinition(name, nameSpace, application, async);
    }
    case DEFINITION_SERVICE:
        return new ServiceDefinition(name, nameSpace);
    case DEFINITION_RUNSCRIPT:
        return new RunScriptDefinition(name, nameSpace, attribute(element, "runoptions"),
                                       attribute(element, "isredirection") == "true");
    default:
        return nullptr;
    }
}

void readChildren(const DOMNode* element, DefinitionBase& definition) {
    for (const DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling()) {
        if (isElementNamed(child, u"datamember")) {
            if (definition.getType() == DEFINITION_MESSAGE)
                static_cast<MessageDefinition&>(definition)
                    .addMember(attribute(child, "name"), attribute(child, "type"), attribute(child, "comment"),
                               attribute(child, "classname"));
        } else if (isElementNamed(child, u"target")) {
            ACE_CString location = attribute(child, "location");
            definition.addTarget(languageFromText(attribute(child, "name")), location);
        } else if (isElementNamed(child, u"dependency")) {
            if (definition.getType() == DEFINITION_RUNSCRIPT && attribute(child, "selected") == "true")
                static_cast<RunScriptDefinition&>(definition).addDependency(baseName(attribute(child, "name")));
        }
    }
}

// The path in the parser's characters, at most MAX_PATH_CHARS of them.
std::vector<XMLCh> parserPath(const ACE_CString& path) {
    vor::XmlText wide(path);
    size_t length = std::min<size_t>(xercesc::XMLString::stringLen(wide.get()), MAX_PATH_CHARS);
    std::vector<XMLCh> cut(wide.get(), wide.get() + length);
    cut.push_back(0);
    return cut;
}

}  // namespace

DefinitionParser::DefinitionParser(const ACE_CString& path) : path_(path) {}

DefinitionParser::~DefinitionParser() = default;

void DefinitionParser::parse() {
    // Idempotent; the driver has normally started the XML library already.
    VorXmlUtil::initialize();
    std::unique_ptr<xercesc::InputSource> source;
    try {
        std::vector<XMLCh> path = parserPath(path_);
        source.reset(new xercesc::LocalFileInputSource(path.data()));
    } catch (...) {
        return;  // a path the XML library cannot use: no document, so no definitions
    }
    vor::SafeDomParser parser;
    parser.setCreateEntityReferenceNodes(false);
    parser.setIdentityConstraintChecking(false);
    // Nothing named by the document is ever fetched (external DTD or entity).
    // A parse error is not shown. The parser stops at a file's first error
    // and keeps what it read before it (all of a file that only lacks its
    // closing tag): a file that is not well-formed gives no definitions.
    xercesc::DOMDocument* document = VorXmlUtil::parse(parser, *source);
    if (!document || parser.getErrorCount() != 0) return;

    for (const DOMNode* top = document->getFirstChild(); top; top = top->getNextSibling()) {
        if (!isElementNamed(top, u"definitions")) continue;
        for (const DOMNode* element = top->getFirstChild(); element; element = element->getNextSibling()) {
            if (!isElementNamed(element, u"definition")) continue;
            std::unique_ptr<DefinitionBase> definition(
                createDefinition(element, kindFromText(attribute(element, "type"))));
            if (definition) readChildren(element, *definition);
            definitions_.push_back(std::move(definition));
        }
    }
}

IDefinition* DefinitionParser::next() {
    if (cursor_ >= definitions_.size() || !definitions_[cursor_]) return nullptr;
    return definitions_[cursor_++].get();
}

}  // namespace vorgen
