#include "VorXmlQuery.h"

#include "VorXmlUtil.h"
#include "XmlSafety.h"
#include "XmlText.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLException.hpp>

#include <memory>
#include <vector>

using namespace xercesc;

namespace {

std::vector<ACE_CString> stepsOf(const ACE_CString& path) {
    std::vector<ACE_CString> steps;
    size_t start = 0;
    while (start < path.length()) {
        size_t slash = path.find('/', start);
        if (slash == ACE_CString::npos) slash = path.length();
        if (slash > start) steps.push_back(path.substring(start, slash - start));
        start = slash + 1;
    }
    return steps;
}

DOMElement* childElement(DOMNode* parent, const ACE_CString& name) {
    for (DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::ELEMENT_NODE && VorXmlUtil::getNodeName(child) == name)
            return static_cast<DOMElement*>(child);
    return nullptr;
}

// The parsed document, or null when the text does not parse.
DOMDocument* parseText(XercesDOMParser& parser, const ACE_CString& xml) {
    vor::refuseExternalEntities(parser);
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.c_str()), xml.length(), "");
    if (!VorXmlUtil::parse(parser, source) || parser.getErrorCount() > 0) return nullptr;
    return parser.getDocument();
}

bool serializeUtf8(DOMNode* node, ACE_CString& text) {
    static const XMLCh LS[] = {u'L', u'S', 0};
    static const XMLCh UTF8[] = {u'U', u'T', u'F', u'-', u'8', 0};
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(LS);
    if (!implementation) return false;
    std::unique_ptr<DOMLSSerializer, void (*)(DOMLSSerializer*)> writer(implementation->createLSSerializer(),
                                                                        [](DOMLSSerializer* w) { w->release(); });
    std::unique_ptr<DOMLSOutput, void (*)(DOMLSOutput*)> output(implementation->createLSOutput(),
                                                                [](DOMLSOutput* o) { o->release(); });
    MemBufFormatTarget target;
    output->setByteStream(&target);
    output->setEncoding(UTF8);
    if (!writer->write(node, output.get())) return false;
    text = ACE_CString(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
    return true;
}

}  // namespace

bool VorXmlQuery::getValue(const ACE_CString& xml, const ACE_CString& path, ACE_CString& value) {
    XercesDOMParser parser;
    DOMNode* node = parseText(parser, xml);
    if (!node) return false;
    const std::vector<ACE_CString> steps = stepsOf(path);
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i + 1 == steps.size() && steps[i].length() > 1 && steps[i][0] == '@') {
            if (node->getNodeType() != DOMNode::ELEMENT_NODE) return false;
            return VorXmlUtil::findAttribute(node, steps[i].substring(1), value);
        }
        node = childElement(node, steps[i]);
        if (!node) return false;
    }
    DOMNode* first = node->getFirstChild();
    if (!first || first->getNodeType() != DOMNode::TEXT_NODE) return false;
    value = VorXmlUtil::getNodeValue(first);
    return true;
}

bool VorXmlQuery::setValue(const ACE_CString& xml, const ACE_CString& path, const ACE_CString& value,
                           ACE_CString& result) {
    XercesDOMParser parser;
    DOMDocument* document = parseText(parser, xml);
    if (!document) return false;
    try {
        DOMNode* node = document;
        for (const ACE_CString& step : stepsOf(path)) {
            DOMElement* child = childElement(node, step);
            if (!child) child = static_cast<DOMElement*>(node->appendChild(document->createElement(vor::XmlText(step).get())));
            node = child;
        }
        vor::XmlText text(value);
        DOMNode* first = node->getFirstChild();
        if (first && first->getNodeType() == DOMNode::TEXT_NODE)
            first->setNodeValue(text.get());
        else
            node->insertBefore(document->createTextNode(text.get()), first);
        return serializeUtf8(document, result);
    } catch (const DOMException&) {
        return false;
    } catch (const XMLException&) {
        return false;
    }
}
