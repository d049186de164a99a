#ifndef SERVERS_LUM_VORXMLQUERY_H
#define SERVERS_LUM_VORXMLQUERY_H

#include <ace/SString.h>

// Reads and sets the text of one element of an XML text held in memory. A
// path is "/" followed by element names joined by "/", walked from the
// document node, each step taking the first child element of that name.
class VorXmlQuery {
public:
    // True and the text of the element's first child when that child is a
    // text node; a last step "@name" reads that attribute instead. False
    // otherwise, also when the text does not parse.
    static bool getValue(const ACE_CString& xml, const ACE_CString& path, ACE_CString& value);
    // Creates the missing elements of the path, sets the element's text
    // (replacing its first text child, or adding one) and gives the document
    // re-serialised as UTF-8. False when the text does not parse or the
    // path cannot be made.
    static bool setValue(const ACE_CString& xml, const ACE_CString& path, const ACE_CString& value,
                         ACE_CString& result);
};

#endif
