#ifndef SERVERS_LUM_VORXMLQUERY_H
#define SERVERS_LUM_VORXMLQUERY_H

#include <ace/SString.h>
#include <xercesc/util/XercesDefs.hpp>

#include <memory>

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMNode;
class InputSource;
XERCES_CPP_NAMESPACE_END

namespace vor {
class SafeDomParser;
}

// Reads or sets one value of an XML text addressed by a path of element
// names separated by "/" (leading, doubled and trailing slashes are skipped;
// a token in double quotes may hold "/"). The walk starts at the document
// node, so the first name is the root element's; each step takes the first
// child element of that name. Each operation parses with a parser of its
// own that reads nothing from outside the text and holds it to bounds;
// a text that does not parse cleanly gives false. Not shared by threads.
class VorXmlQuery {
public:
    VorXmlQuery();
    virtual ~VorXmlQuery();

    // True with the text of the element's first child when that child is a
    // text node. A last token "@name" reads that attribute instead; "@name"
    // anywhere else gives false.
    bool getValue(const char* xml, const char* path, ACE_CString& value);
    // The same on a document the caller parsed, so that one parse serves
    // the caller's reading and the query.
    bool getParsedValue(xercesc::DOMDocument* parsed, const char* path, ACE_CString& value);
    // Creates the path's missing elements, sets the text of the last one
    // (replacing its first text child, or appending one) and writes the
    // whole document into newXml as UTF-8.
    bool setValue(const char* xml, const char* path, const char* value, ACE_CString& newXml);
    // As setValue, the document read from the file (which is not written).
    bool setValueInFile(const ACE_CString& fileName, const ACE_CString& path, const ACE_CString& value,
                        ACE_CString& newXml);
    // The message of the last XML or DOM exception an operation caught.
    ACE_CString getErrorMessage() const { return errorMessage; }

    // The document as UTF-8 text with its XML declaration.
    static bool serialize(const xercesc::DOMNode* node, ACE_CString& text);

private:
    bool parse(const xercesc::InputSource& source);
    bool setPath(const char* path, const char* value);
    bool walk(const char* path, ACE_CString& value) const;
    void finish();

    std::unique_ptr<vor::SafeDomParser> parser;
    xercesc::DOMDocument* document = nullptr;
    ACE_CString errorMessage;
};

#endif
