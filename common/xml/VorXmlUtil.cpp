/*
 * Reads, searches and writes Xerces DOM trees for callers that work with narrow texts. Tags and
 * names are widened through vor::XmlText before they are compared, and node texts come back
 * through transcode. Both element searches run on visitElements and differ in their visitor:
 * findElement stops at the first match, findAllElements goes on to the end. The attribute getters
 * all rest on attributeNode, where a null result means absent. Nodes handed out still belong to
 * their document.
 */
#include "common/xml/VorXmlUtil.h"

#include "base/TextUtil.h"
#include "common/xml/XmlText.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdlib>
#include <memory>
#include <string>

using xercesc::DOMNode;

namespace {

const DOMNode* attributeNode(const DOMNode* element, const ACE_CString& name) {
    if (!element || name.length() == 0) return nullptr;
    const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
    if (!attributes) return nullptr;
    vor::XmlText wideName(name);
    return attributes->getNamedItem(wideName.get());
}

// Compares the full name, prefix included, so tag "a" does not match "p:a". The type test is
// needed because a document type node carries the root element's name and would match too.
bool isElementNamed(const DOMNode* node, const XMLCh* tag) {
    return node->getNodeType() == DOMNode::ELEMENT_NODE && xercesc::XMLString::equals(node->getNodeName(), tag);
}

// Depth first in document order, the start node included; stops when visit
// returns false. Walks without recursion, so deep nesting cannot exhaust the stack.
template <class Visit>
void visitElements(DOMNode* start, const XMLCh* tag, Visit& visit) {
    // With b and d inside a, and c inside b, the visits run a, b, c, d: after c the walk climbs to
    // b, whose next sibling is d. A visitor must not detach the current node, since the walk goes
    // on from its links.
    DOMNode* current = start;
    while (current) {
        if (isElementNamed(current, tag) && !visit(current)) return;
        if (current->getFirstChild()) {
            current = current->getFirstChild();
            continue;
        }
        while (current != start && !current->getNextSibling()) current = current->getParentNode();
        // Back at the start the walk ends, so the start node's own siblings are not visited.
        if (current == start) return;
        current = current->getNextSibling();
    }
}

// Exact up to 10^19; 10^20 no longer fits 64 bits and wraps.
uint64_t powerOfTen(size_t exponent) {
    uint64_t value = 1;
    while (exponent-- > 0) value *= 10;
    return value;
}

}  // namespace

ACE_CString VorXmlUtil::transcode(const XMLCh* text) {
    if (!text) return ACE_CString();
    try {
        // The local code page of a Linux system is UTF-8; naming it keeps
        // non-ASCII texts whatever locale the process runs in.
        xercesc::TranscodeToStr narrow(text, "UTF-8");
        if (!narrow.str()) return ACE_CString();
        return ACE_CString(reinterpret_cast<const char*>(narrow.str()), narrow.length());
    } catch (const xercesc::XMLException&) {
        // A failed conversion looks like an absent text to the caller: an empty result, no
        // exception.
        return ACE_CString();
    }
}

ACE_CString VorXmlUtil::transcodeOrEmpty(const XMLCh* text) {
    if (!text || *text == 0) return ACE_CString();
    return transcode(text);
}

ACE_CString VorXmlUtil::getNodeName(const DOMNode* node) { return node ? transcode(node->getNodeName()) : ""; }

ACE_CString VorXmlUtil::getNodeValue(const DOMNode* node) { return node ? transcode(node->getNodeValue()) : ""; }

uint64_t VorXmlUtil::toUInt64(const ACE_CString& text) {
    // "12345" splits into "12" and "345" and gives 12 x 10^3 + 345 = 12345; at an odd length the
    // second half is the longer one.
    size_t firstLength = text.length() / 2;
    ACE_CString first = text.substring(0, firstLength);
    ACE_CString second = text.substring(firstLength);
    return static_cast<uint64_t>(toUnsigned(first)) * powerOfTen(second.length()) + toUnsigned(second);
}

// atof reads the leading number and ignores the rest: "1.5x" gives 1.5 and "abc" gives 0. Its
// decimal point follows the process's locale.
float VorXmlUtil::toFloat(const ACE_CString& text) { return static_cast<float>(std::atof(text.c_str())); }

ACE_CString VorXmlUtil::getAttributeValue(const DOMNode* element, const ACE_CString& name) {
    const DOMNode* attribute = attributeNode(element, name);
    return attribute ? transcode(attribute->getNodeValue()) : ACE_CString();
}

int32_t VorXmlUtil::getAttribute(const DOMNode* element, const ACE_CString& name, ACE_CString& value) {
    findAttribute(element, name, value);
    // The result is 0 whether or not the attribute exists; findAttribute is the one that tells.
    return 0;
}

bool VorXmlUtil::findAttribute(const DOMNode* element, const ACE_CString& name, ACE_CString& value) {
    const DOMNode* attribute = attributeNode(element, name);
    if (!attribute) return false;
    value = transcode(attribute->getNodeValue());
    return true;
}

void VorXmlUtil::getIntAttribute(const DOMNode* element, const ACE_CString& name, uint32_t& value) {
    ACE_CString text = getAttributeValue(element, name);
    if (text.length() > 0) value = toUnsigned(text);
}

void VorXmlUtil::getInt64Attribute(const DOMNode* element, const ACE_CString& name, uint64_t& value) {
    ACE_CString text = getAttributeValue(element, name);
    if (text.length() > 0) value = toUInt64(text);
}

void VorXmlUtil::getLongAttribute(const DOMNode* element, const ACE_CString& name, int32_t& value) {
    ACE_CString text = getAttributeValue(element, name);
    if (text.length() > 0) value = toLong(text);
}

void VorXmlUtil::getFloatAttribute(const DOMNode* element, const ACE_CString& name, float& value) {
    ACE_CString text = getAttributeValue(element, name);
    if (text.length() > 0) value = toFloat(text);
}

void VorXmlUtil::getBoolAttribute(const DOMNode* element, const ACE_CString& name, bool& value) {
    ACE_CString text = getAttributeValue(element, name);
    if (text == "true")
        value = true;
    else if (text == "false")
        value = false;
}

DOMNode* VorXmlUtil::findElement(DOMNode* node, const ACE_CString& tag) {
    if (!node) return nullptr;
    vor::XmlText wideTag(tag);
    DOMNode* found = nullptr;
    auto takeFirst = [&found](DOMNode* element) {
        found = element;
        return false;
    };
    visitElements(node, wideTag.get(), takeFirst);
    return found;
}

bool VorXmlUtil::findElementText(DOMNode* node, const ACE_CString& tag, ACE_CString& text) {
    text.clear();
    DOMNode* element = findElement(node, tag);
    if (!element) return false;
    // The first child counts whatever its type. An element without children gives true with an
    // empty text.
    if (element->getFirstChild()) text = getNodeValue(element->getFirstChild());
    return true;
}

size_t VorXmlUtil::findAllElements(DOMNode* node, const ACE_CString& tag, vor::NodeList& elements) {
    if (node) {
        vor::XmlText wideTag(tag);
        auto collect = [&elements](DOMNode* element) {
            elements.push_back(element);
            return true;
        };
        visitElements(node, wideTag.get(), collect);
    }
    // Entries from before the call count too: 2 old and 1 new give 3, so this is the number of
    // matches only for a list that came in empty.
    return elements.size();
}

ACE_CString VorXmlUtil::getNodePath(const DOMNode* node) {
    if (!node) return ACE_CString();
    ACE_CString path = "/" + getNodeName(node);
    // Climbs to the top, putting each element's name in front and leaving out the document node.
    // The start node's name is taken whatever its type, so a text in b in a gives "/a/b/#text".
    for (const DOMNode* parent = node->getParentNode(); parent; parent = parent->getParentNode())
        if (parent->getNodeType() == DOMNode::ELEMENT_NODE) path = "/" + getNodeName(parent) + path;
    return path;
}

bool VorXmlUtil::serialize(const DOMNode* node, xercesc::XMLFormatTarget& target) {
    static const XMLCh LS[] = {u'L', u'S', 0};
    try {
        xercesc::DOMImplementation* implementation = xercesc::DOMImplementationRegistry::getDOMImplementation(LS);
        if (!implementation) return false;
        // Xerces frees these objects through release(), not delete; the guards do so on an
        // exception as well.
        std::unique_ptr<xercesc::DOMLSSerializer, void (*)(xercesc::DOMLSSerializer*)> writer(
            implementation->createLSSerializer(), [](xercesc::DOMLSSerializer* w) { w->release(); });
        std::unique_ptr<xercesc::DOMLSOutput, void (*)(xercesc::DOMLSOutput*)> output(
            implementation->createLSOutput(), [](xercesc::DOMLSOutput* o) { o->release(); });
        output->setByteStream(&target);
        return writer->write(node, output.get());
    } catch (const xercesc::OutOfMemoryException&) {
        // This type does not derive from XMLException, so it needs its own catch. After a failure
        // the target may already hold part of the output.
        return false;
    } catch (const xercesc::XMLException&) {
        return false;
    } catch (const xercesc::DOMException&) {
        return false;
    }
}

int32_t VorXmlUtil::escape(ACE_CString& text) {
    if (text.length() == 0) return 0;
    std::string escaped;
    escaped.reserve(text.length() + text.length() / 2);
    // One pass over the original text, so the "&" of an inserted entity is not escaped again. A
    // second call on the result would do that and turn "&lt;" into "&amp;lt;".
    for (size_t i = 0; i < text.length(); ++i) {
        switch (text[i]) {
        case '"': escaped += "&quot;"; break;
        case '&': escaped += "&amp;"; break;
        case '\'': escaped += "&apos;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        default: escaped += text[i];
        }
    }
    text = ACE_CString(escaped.c_str(), escaped.size());
    return 0;
}
