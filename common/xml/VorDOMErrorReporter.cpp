/*
 * Turns the parser's callbacks into one flag and one text that the caller reads once the parse is
 * over. Each recorded error replaces the text of the one before.
 */
#include "common/xml/VorDOMErrorReporter.h"

#include "base/TextUtil.h"
#include "common/xml/VorXmlUtil.h"

#include <xercesc/sax/SAXParseException.hpp>

namespace {

// "file '<id>', " when the source has a system id, then "line L, column C".
ACE_CString position(const xercesc::SAXParseException& exception) {
    ACE_CString text;
    ACE_CString systemId = VorXmlUtil::transcode(exception.getSystemId());
    if (systemId.length() > 0) text += "file '" + systemId + "', ";
    text += "line " + toString(static_cast<unsigned long long>(exception.getLineNumber()));
    text += ", column " + toString(static_cast<unsigned long long>(exception.getColumnNumber()));
    return text;
}

}  // namespace

void VorDOMErrorReporter::warning(const xercesc::SAXParseException&) {}

void VorDOMErrorReporter::error(const xercesc::SAXParseException& exception) {
    // Without reporting, a recoverable error changes neither flag nor text, so hadErrors stays
    // false unless a fatal error comes.
    if (!reportErrors_) return;
    hadErrors_ = true;
    message_ = "Error at " + position(exception) + ".: " + VorXmlUtil::transcode(exception.getMessage()) + ".";
}

void VorDOMErrorReporter::fatalError(const xercesc::SAXParseException& exception) {
    hadErrors_ = true;
    message_ = "Fatal error at " + position(exception) + ": " + VorXmlUtil::transcode(exception.getMessage()) + ".";
}

// The text may now belong to an earlier parse, so ask hadErrors before using getMessage.
void VorDOMErrorReporter::resetErrors() { hadErrors_ = false; }
