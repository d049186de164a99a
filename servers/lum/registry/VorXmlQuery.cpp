/*
 * Turns a slash-separated path into steps through a DOM tree, to read one value or to set one and
 * write the whole document out again. The operations that take text or a file name run in a fixed
 * order: parse fills the parser and document members, walk or setPath works on document, and
 * finish clears both once the result has been copied out. getParsedValue borrows the caller's tree
 * instead and leaves the parser alone. XML and DOM exceptions caught on the way become a false
 * result and a stored message.
 */
#include "servers/lum/registry/VorXmlQuery.h"

#include "base/VorStringTokenizer.h"
#include "common/xml/VorXmlUtil.h"
#include "common/xml/XmlSafety.h"
#include "common/xml/XmlText.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstring>
#include <iostream>
#include <string>

using namespace xercesc;

namespace {

// Only a starting size: MemBufFormatTarget enlarges its buffer as the serializer writes.
const XMLSize_t OUTPUT_INITIAL_SIZE = 1023;
const XMLSize_t DOM_MESSAGE_LENGTH = 2047;

// Looks at direct children only and skips text and comments. A null result means failure to walk,
// but tells setPath to create the element.
DOMElement* findChildElement(DOMNode* parent, const std::string& name) {
    for (DOMNode* child = parent->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::ELEMENT_NODE && VorXmlUtil::getNodeName(child) == name.c_str())
            return static_cast<DOMElement*>(child);
    return nullptr;
}

// Unlike walk, which accepts text only as the very first child, this also finds text that follows
// child elements.
DOMNode* firstTextChild(DOMNode* element) {
    for (DOMNode* child = element->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::TEXT_NODE) return child;
    return nullptr;
}

ACE_CString domMessage(const DOMException& e) {
    // One unit longer than the limit passed below, which leaves room for the terminating zero.
    XMLCh message[DOM_MESSAGE_LENGTH + 1];
    if (DOMImplementation::loadDOMExceptionMsg(e.code, message, DOM_MESSAGE_LENGTH))
        return VorXmlUtil::transcode(message);
    return "unknown DOM exception";
}

}  // namespace

VorXmlQuery::VorXmlQuery() = default;

// Defined here and not in the header, because destroying the unique_ptr needs the complete
// SafeDomParser type.
VorXmlQuery::~VorXmlQuery() = default;

// A parser of the operation's own. The text comes from callers of the
// administration service that need no log-on: the safe parser reads no
// external DTD or entity (a file of this host could otherwise come back in
// the answer) and bounds what the document may cost. A parse that reported
// an error or passed a bound counts as no document.
bool VorXmlQuery::parse(const InputSource& source) {
    parser.reset(new vor::SafeDomParser());
    document = VorXmlUtil::parse(*parser, source);
    return document != nullptr;
}

void VorXmlQuery::finish() {
    // Cleared before the parser goes, so document never points into a tree whose parser has been
    // destroyed.
    document = nullptr;
    parser.reset();
}

bool VorXmlQuery::getValue(const char* xml, const char* path, ACE_CString& value) {
    if (!xml || !path) return false;
    bool found = false;
    try {
        // The source refers to the caller's bytes without copying them, so xml must stay valid
        // until parse returns. strlen ends the text at its first zero byte.
        const MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml), std::strlen(xml), "");
        found = parse(source) && walk(path, value);
    } catch (const XMLException& e) {
        errorMessage = VorXmlUtil::transcode(e.getMessage());
    } catch (const DOMException& e) {
        errorMessage = domMessage(e);
    }
    finish();
    return found;
}

bool VorXmlQuery::getParsedValue(DOMDocument* parsed, const char* path, ACE_CString& value) {
    if (!parsed || !path) return false;
    bool found = false;
    try {
        // Lent for the walk only; the pointer is dropped again below, and finish is not needed
        // because no parser was made.
        document = parsed;
        found = walk(path, value);
    } catch (const DOMException& e) {
        errorMessage = domMessage(e);
    }
    document = nullptr;
    return found;
}

// For "/App/Consumer/@id" the loop descends to App, then to Consumer, and returns from inside the
// loop with the attribute id. Every false return leaves value as it was.
bool VorXmlQuery::walk(const char* path, ACE_CString& value) const {
    VorStringTokenizer tokens(path, "/");
    std::string token = tokens.nextToken();
    if (token.empty()) return false;
    DOMNode* current = document;
    for (; !token.empty(); token = tokens.nextToken()) {
        if (token[0] == '@') {
            // An attribute has to end the path: "App/@id/x" fails here, before the attribute is
            // looked up.
            if (!tokens.nextToken().empty()) return false;
            const DOMNamedNodeMap* attributes = current->getAttributes();
            // Only elements have attributes, so a path of just "@id", still at the document node,
            // ends here.
            if (!attributes) return false;
            const vor::XmlText name(token.substr(1).c_str());
            const DOMNode* attribute = attributes->getNamedItem(name.get());
            if (!attribute) return false;
            value = VorXmlUtil::getNodeValue(attribute);
            return true;
        }
        current = findChildElement(current, token);
        if (!current) return false;
    }
    // An element without children gives false, not an empty value.
    const DOMNode* first = current->getFirstChild();
    if (!first || first->getNodeType() != DOMNode::TEXT_NODE) return false;
    value = VorXmlUtil::getNodeValue(first);
    return true;
}

bool VorXmlQuery::setValue(const char* xml, const char* path, const char* value, ACE_CString& newXml) {
    if (!xml || !path || !value) return false;
    bool set = false;
    try {
        const MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml), std::strlen(xml), "");
        // The order matters: newXml is not touched unless both the parse and the path succeeded.
        set = parse(source) && setPath(path, value) && serialize(document, newXml);
    } catch (const XMLException& e) {
        errorMessage = VorXmlUtil::transcode(e.getMessage());
        set = false;
    } catch (const DOMException& e) {
        errorMessage = domMessage(e);
        set = false;
    }
    finish();
    return set;
}

bool VorXmlQuery::setValueInFile(const ACE_CString& fileName, const ACE_CString& path, const ACE_CString& value,
                                 ACE_CString& newXml) {
    bool set = false;
    try {
        const std::unique_ptr<InputSource> source = vor::fileSource(fileName);
        set = parse(*source) && setPath(path.c_str(), value.c_str()) && serialize(document, newXml);
    } catch (const XMLException& e) {
        errorMessage = VorXmlUtil::transcode(e.getMessage());
        set = false;
    } catch (const DOMException& e) {
        errorMessage = domMessage(e);
        set = false;
    }
    finish();
    return set;
}

// "@" gets no special meaning here: the DOM refuses it as an element name.
bool VorXmlQuery::setPath(const char* path, const char* value) {
    // With the path "App/Consumer/Id" and a tree that holds only App and Consumer, just Id is
    // created. A first name that differs from the existing root's makes appendChild throw, since a
    // document takes a single root element; the caller turns that into false.
    VorStringTokenizer tokens(path, "/");
    std::string token = tokens.nextToken();
    if (token.empty()) return false;
    DOMNode* current = document;
    for (; !token.empty(); token = tokens.nextToken()) {
        DOMElement* child = findChildElement(current, token);
        if (!child) {
            const vor::XmlText name(token.c_str());
            child = static_cast<DOMElement*>(current->appendChild(document->createElement(name.get())));
        }
        current = child;
    }
    const vor::XmlText text(value);
    // Looked up before the new text is appended; otherwise an element without text would yield the
    // new node, which would then be removed.
    DOMNode* replaced = firstTextChild(current);
    current->appendChild(document->createTextNode(text.get()));
    // removeChild only detaches the node; release hands its memory back to the document.
    if (replaced) current->removeChild(replaced)->release();
    return true;
}

// Fault mend: a write that fails gives false rather than true with no text.
bool VorXmlQuery::serialize(const DOMNode* node, ACE_CString& text) {
    static const XMLCh LS[] = {u'L', u'S', 0};
    static const XMLCh UTF8[] = {u'U', u'T', u'F', u'-', u'8', 0};
    // Emptied first, so a failed write leaves no earlier text behind.
    text = "";
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(LS);
    if (!implementation) return false;
    DOMLSSerializer* writer = implementation->createLSSerializer();
    DOMLSOutput* output = implementation->createLSOutput();
    bool written = false;
    try {
        MemBufFormatTarget target(OUTPUT_INITIAL_SIZE);
        output->setByteStream(&target);
        // The registry stores what it writes as UTF-8, whatever the input's
        // encoding was.
        output->setEncoding(UTF8);
        written = writer->write(node, output);
        // Copied with its explicit length while target still exists; its buffer goes at the end of
        // this block.
        if (written) text = ACE_CString(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
    } catch (const XMLException& e) {
        std::cerr << "An error occurred during creation of output transcoder. Msg is:"
                  << VorXmlUtil::transcode(e.getMessage()).c_str() << std::endl;
    }
    // Objects made by the DOM implementation belong to the caller and are freed with release, not
    // delete.
    output->release();
    writer->release();
    return written;
}
