/*
 * Answers one-shot queries on XML held in a text or a file: a call parses its source, looks up
 * elements by tag and copies the results out as texts. The public functions hand a lambda to
 * queryText or queryFile, which make the source and pass both on to queryDocument. The parser
 * there owns the DOM tree and dies when the call returns, so a lambda must copy what it needs and
 * let no node pointer escape.
 */
#include "common/xml/VorXmlUtil.h"

#include "common/xml/XmlSafety.h"
#include "common/xml/XmlText.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/XMLException.hpp>

#include <memory>

using xercesc::DOMNode;

namespace {

// Parses the source with a parser of default settings and answers the query
// on its document; false when there is no document.
template <class Query>
bool queryDocument(const xercesc::InputSource& source, Query query) {
    vor::SafeDomParser parser;
    xercesc::DOMDocument* document = VorXmlUtil::parse(parser, source);
    // Without a document the query never runs, so the caller's out values and lists stay as they
    // were.
    return document && query(document);
}

template <class Query>
bool queryText(const ACE_CString& xml, Query query) {
    return queryDocument(*vor::memorySource(xml), query);
}

template <class Query>
bool queryFile(const ACE_CString& path, Query query) {
    try {
        return queryDocument(*vor::fileSource(path), query);
    } catch (const xercesc::XMLException&) {
        return false;  // a path Xerces cannot use
    }
}

ACE_CString serialized(const DOMNode* node) {
    xercesc::MemBufFormatTarget target(1023);
    VorXmlUtil::serialize(node, target);
    return ACE_CString(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
}

// Looks at the first child alone: for text "x", a child element and text "y" it gives "x". If the
// child element comes first the result is empty, as an element node has no value. The element must
// not be null.
ACE_CString firstChildValue(const DOMNode* element) {
    return element->getFirstChild() ? VorXmlUtil::getNodeValue(element->getFirstChild()) : ACE_CString();
}

// Every element with the tag, or an empty list.
vor::NodeList allElements(DOMNode* document, const ACE_CString& tag) {
    // A fresh list makes the callers' empty() test speak of this document only, whatever their own
    // lists already hold.
    vor::NodeList elements;
    VorXmlUtil::findAllElements(document, tag, elements);
    return elements;
}

}  // namespace

bool VorXmlUtil::getElementTextFromFile(const ACE_CString& path, const ACE_CString& tag, ACE_CString& text) {
    // A missing tag leaves text cleared, while a failed parse leaves its old content.
    return queryFile(path, [&](DOMNode* document) { return findElementText(document, tag, text); });
}

bool VorXmlUtil::getElementTextFromText(const ACE_CString& xml, const ACE_CString& tag, ACE_CString& text) {
    return queryText(xml, [&](DOMNode* document) { return findElementText(document, tag, text); });
}

bool VorXmlUtil::getAttributeFromFile(const ACE_CString& path, const ACE_CString& tag, const ACE_CString& attribute,
                                      ACE_CString& value) {
    // Only the first element with the tag is asked, even if a later one has the attribute. When
    // findElement gives null, findAttribute reports the attribute as absent.
    return queryFile(path, [&](DOMNode* document) { return findAttribute(findElement(document, tag), attribute, value); });
}

bool VorXmlUtil::getAttributeFromText(const ACE_CString& xml, const ACE_CString& tag, const ACE_CString& attribute,
                                      ACE_CString& value) {
    return queryText(xml, [&](DOMNode* document) { return findAttribute(findElement(document, tag), attribute, value); });
}

bool VorXmlUtil::getElementXmlFromFile(const ACE_CString& path, const ACE_CString& tag, ACE_CString& elementXml) {
    return queryFile(path, [&](DOMNode* document) {
        DOMNode* element = findElement(document, tag);
        if (element) elementXml = serialized(element);
        return element != nullptr;
    });
}

bool VorXmlUtil::getElementXmlFromText(const ACE_CString& xml, const ACE_CString& tag, ACE_CString& elementXml) {
    return queryText(xml, [&](DOMNode* document) {
        DOMNode* element = findElement(document, tag);
        if (element) elementXml = serialized(element);
        return element != nullptr;
    });
}

bool VorXmlUtil::getAllAttributesFromText(const ACE_CString& xml, const ACE_CString& tag,
                                          const ACE_CString& attribute, vor::TextList& values) {
    return queryText(xml, [&](DOMNode* document) {
        vor::NodeList elements = allElements(document, tag);
        // An element without the attribute still adds an empty entry, so the new entries match the
        // elements one to one; the result tells whether elements were found, not attributes.
        for (DOMNode* element : elements) values.push_back(getAttributeValue(element, attribute));
        return !elements.empty();
    });
}

bool VorXmlUtil::getAllAttributeTextPairsFromText(const ACE_CString& xml, const ACE_CString& tag,
                                                  const ACE_CString& attribute, vor::TextList& pairs) {
    return queryText(xml, [&](DOMNode* document) {
        vor::NodeList elements = allElements(document, tag);
        for (DOMNode* element : elements)
            pairs.push_back(getAttributeValue(element, attribute) + "=" + firstChildValue(element));
        return !elements.empty();
    });
}

bool VorXmlUtil::getAllElementXmlFromText(const ACE_CString& xml, const ACE_CString& tag, vor::TextList& elements) {
    return queryText(xml, [&](DOMNode* document) {
        vor::NodeList found = allElements(document, tag);
        // A match nested in another match gets its own entry as well, and the outer entry's XML
        // contains it again.
        for (DOMNode* element : found) elements.push_back(serialized(element));
        return !found.empty();
    });
}

bool VorXmlUtil::getVariableDefinitionsFromText(const ACE_CString& xml, const ACE_CString& tag,
                                                const ACE_CString& attribute, vor::TextList& definitions,
                                                vor::NameValueMap& variables) {
    return queryText(xml, [&](DOMNode* document) {
        vor::NodeList elements = allElements(document, tag);
        for (DOMNode* element : elements) {
            ACE_CString name = getAttributeValue(element, attribute);
            ACE_CString value = firstChildValue(element);
            // Expanding before storing lets a value use earlier definitions: with A = "1", a B of
            // "${A}2" becomes "12". A second A of "${A}0" still reads the old value and becomes
            // "10"; the map then keeps the newer A, the list both.
            vor::expandVariables(value, variables);
            variables[name] = value;
            definitions.push_back(name + "=" + value);
        }
        return !elements.empty();
    });
}
