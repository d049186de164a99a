#ifndef COMMON_VORXMLUTIL_H
#define COMMON_VORXMLUTIL_H

#include <ace/SString.h>
#include <xercesc/util/XercesDefs.hpp>

#include <cstdint>
#include <map>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMNode;
class InputSource;
class XercesDOMParser;
class XMLFormatTarget;
XERCES_CPP_NAMESPACE_END

namespace vor {
class SafeDomParser;
typedef std::vector<ACE_CString> TextList;
typedef std::vector<xercesc::DOMNode*> NodeList;
// Variable name to value, in key order.
typedef std::map<ACE_CString, ACE_CString> NameValueMap;

// Replaces every "${name}" of the map, name by name in key order; the search
// goes on after each inserted value, so only later names expand inside it.
void expandVariables(ACE_CString& text, NameValueMap variables);
}  // namespace vor

// Reading, validating, querying and writing XML over the Xerces DOM. DOM texts
// become UTF-8 narrow texts. An element is a node of type ELEMENT; searches go
// depth first in document order, the start node included. Every parse is a
// vor::SafeDomParser's: it refuses external entities, never loads an external
// DTD and holds the document to its bounds.
//
// Look-ups never raise: absence shows in the result and leaves out values
// alone. copyXml and validate throw error 60001 (0xcd00ea61) with the readable
// parse error ("Fatal error at ..." or "Error at ..."); the functions that
// return a code catch it and keep the error as the thread's last error.
class VorXmlUtil {
public:
    // Starts Xerces; a failure is swallowed. Call once before anything else.
    static void initialize();

    static ACE_CString transcode(const XMLCh* text);
    static ACE_CString transcodeOrEmpty(const XMLCh* text);
    static ACE_CString getNodeName(const xercesc::DOMNode* node);
    static ACE_CString getNodeValue(const xercesc::DOMNode* node);
    // The text split at half its length: first half x 10^(length of second) + second half.
    static uint64_t toUInt64(const ACE_CString& text);
    static float toFloat(const ACE_CString& text);

    // Attribute access; an empty name or a node without attributes counts as absent.
    static ACE_CString getAttributeValue(const xercesc::DOMNode* element, const ACE_CString& name);
    static int32_t getAttribute(const xercesc::DOMNode* element, const ACE_CString& name, ACE_CString& value);
    static bool findAttribute(const xercesc::DOMNode* element, const ACE_CString& name, ACE_CString& value);
    // The numeric getters change the out value only for a present, non-empty value.
    static void getIntAttribute(const xercesc::DOMNode* element, const ACE_CString& name, uint32_t& value);
    static void getInt64Attribute(const xercesc::DOMNode* element, const ACE_CString& name, uint64_t& value);
    static void getLongAttribute(const xercesc::DOMNode* element, const ACE_CString& name, int32_t& value);
    static void getFloatAttribute(const xercesc::DOMNode* element, const ACE_CString& name, float& value);
    // Exactly "true" or "false"; anything else leaves the value alone.
    static void getBoolAttribute(const xercesc::DOMNode* element, const ACE_CString& name, bool& value);

    static xercesc::DOMNode* findElement(xercesc::DOMNode* node, const ACE_CString& tag);
    // Clears text; true when the element exists, text then being its first child's value.
    static bool findElementText(xercesc::DOMNode* node, const ACE_CString& tag, ACE_CString& text);
    // Appends every element with the tag; returns the list's size.
    static size_t findAllElements(xercesc::DOMNode* node, const ACE_CString& tag, vor::NodeList& elements);
    // "/a/b/c" for c inside b inside a; empty for no node.
    static ACE_CString getNodePath(const xercesc::DOMNode* node);
    static bool serialize(const xercesc::DOMNode* node, xercesc::XMLFormatTarget& target);
    // Replaces the five XML special characters by their entities; returns 0.
    static int32_t escape(ACE_CString& text);

    // Extraction from XML text (…Text) or a file (…File): false when there is
    // no document or nothing matches. Lists are appended to.
    static bool getElementTextFromFile(const ACE_CString& path, const ACE_CString& tag, ACE_CString& text);
    static bool getElementTextFromText(const ACE_CString& xml, const ACE_CString& tag, ACE_CString& text);
    static bool getAttributeFromFile(const ACE_CString& path, const ACE_CString& tag, const ACE_CString& attribute,
                                     ACE_CString& value);
    static bool getAttributeFromText(const ACE_CString& xml, const ACE_CString& tag, const ACE_CString& attribute,
                                     ACE_CString& value);
    static bool getElementXmlFromFile(const ACE_CString& path, const ACE_CString& tag, ACE_CString& elementXml);
    static bool getElementXmlFromText(const ACE_CString& xml, const ACE_CString& tag, ACE_CString& elementXml);
    // Each element's attribute value (empty when absent).
    static bool getAllAttributesFromText(const ACE_CString& xml, const ACE_CString& tag, const ACE_CString& attribute,
                                         vor::TextList& values);
    // "<attribute value>=<first child's value>" per element.
    static bool getAllAttributeTextPairsFromText(const ACE_CString& xml, const ACE_CString& tag,
                                                 const ACE_CString& attribute, vor::TextList& pairs);
    static bool getAllElementXmlFromText(const ACE_CString& xml, const ACE_CString& tag, vor::TextList& elements);
    // Name from the attribute, value from the first child expanded with the
    // map so far; each becomes a map entry and a "name=value" list entry.
    static bool getVariableDefinitionsFromText(const ACE_CString& xml, const ACE_CString& tag,
                                               const ACE_CString& attribute, vor::TextList& definitions,
                                               vor::NameValueMap& variables);

    // Runs the parser; its document, or null for a fatal error or a bound passed; never an exception.
    static xercesc::DOMDocument* parse(vor::SafeDomParser& parser, const xercesc::InputSource& source);
    // Parses the source, validating against the schema location ("namespace
    // location" pairs) when it is not empty, and writes the document to the
    // target. Throws 60001 for a reported parse error; other parse failures
    // are logged and write nothing.
    static void copyXml(const xercesc::InputSource& source, xercesc::XMLFormatTarget& target,
                        const ACE_CString& schemaLocation);
    // As copyXml without writing; every parse failure throws 60001.
    static void validate(const xercesc::InputSource& source, const ACE_CString& schemaLocation);
    static int32_t validateText(const ACE_CString& xml, const ACE_CString& schemaLocation);
    static int32_t validateFile(const ACE_CString& path, const ACE_CString& schemaLocation);
    // The file is written only once the text has parsed, so a bad text leaves it as it was.
    static int32_t writeXmlFile(const ACE_CString& xml, const ACE_CString& path, const ACE_CString& schemaLocation);
    static int32_t readXmlFile(const ACE_CString& path, ACE_CString& xml, const ACE_CString& schemaLocation);
};

#endif
