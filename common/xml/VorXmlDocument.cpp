#include "common/xml/VorXmlUtil.h"

#include "base/TextUtil.h"
#include "common/xml/VorDOMErrorReporter.h"
#include "base/VorException.h"
#include "common/xml/XmlSafety.h"
#include "common/xml/XmlText.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>

#include <memory>

using xercesc::XercesDOMParser;
using vor::SafeDomParser;

namespace {

constexpr int32_t XML_FAILED = static_cast<int32_t>(0xcd00ea61);
constexpr XMLSize_t INITIAL_OUTPUT_CAPACITY = 1023;

VOR_LOGGER(vorXmlDocumentLogger, "utils.VorXmlUtil")

[[noreturn]] void throwXmlError(const ACE_CString& text) {
    vor::throwError(XML_FAILED, "", VOR_LOCATION, vor::ArgList{text});
}

// Runs the parser on the source. An exception or a bound passed ends the
// parse: false, with a text that names it.
bool runParser(SafeDomParser& parser, const xercesc::InputSource& source, ACE_CString& errorText,
               const char* unknownErrorText) {
    try {
        parser.parse(source);
        if (!parser.boundPassed()) return true;
        errorText = parser.passedBound().c_str();
    } catch (const xercesc::OutOfMemoryException&) {
        errorText = "OutOfMemoryException";
    } catch (const xercesc::XMLException& e) {
        errorText = "An error occurred during parsing Message: " + VorXmlUtil::transcode(e.getMessage());
    } catch (const xercesc::DOMException& e) {
        errorText = "\nDOM Error during parsing. DOMException code is:  " + toString(static_cast<int>(e.code));
        XMLCh message[2048];
        if (xercesc::DOMImplementation::loadDOMExceptionMsg(e.code, message, 2047))
            errorText += "Message is: " + VorXmlUtil::transcode(message);
    } catch (...) {
        errorText = unknownErrorText;
    }
    return false;
}

// The parse of copyXml and validate: validating against the schema location
// when there is one ("namespace location" pairs, then optionally a line break
// and the location of the schema for documents without a namespace). A reported parse error throws 60001 with its text; a
// parse that failed otherwise gives false and the failure's text.
bool parseReportingErrors(SafeDomParser& parser, const xercesc::InputSource& source,
                          const ACE_CString& schemaLocation, ACE_CString& errorText) {
    bool validating = schemaLocation.length() > 0;
    if (validating) {
        // "namespace location" pairs, and on a second line the schema of
        // documents without a namespace.
        const std::string text(schemaLocation.c_str());
        const size_t lineEnd = text.find('\n');
        vor::XmlText location(text.substr(0, lineEnd).c_str());
        parser.setExternalSchemaLocation(location.get());
        if (lineEnd != std::string::npos) {
            vor::XmlText noNamespace(text.substr(lineEnd + 1).c_str());
            parser.setExternalNoNamespaceSchemaLocation(noNamespace.get());
        }
    }
    parser.setValidationScheme(XercesDOMParser::Val_Auto);
    parser.setDoNamespaces(validating);
    parser.setDoSchema(validating);
    parser.setValidationSchemaFullChecking(validating);
    VorDOMErrorReporter reporter(validating);
    parser.setErrorHandler(&reporter);
    bool parsed = runParser(parser, source, errorText, "An unknown error occurred during parsing. ");
    parser.setErrorHandler(nullptr);
    if (reporter.hadErrors()) throwXmlError(reporter.getMessage());
    return parsed;
}

// A path Xerces cannot turn into a source is a failure of the document too.
std::unique_ptr<xercesc::InputSource> fileSourceOrThrow(const ACE_CString& path) {
    try {
        return vor::fileSource(path);
    } catch (const xercesc::XMLException& e) {
        throwXmlError(path + ": " + VorXmlUtil::transcode(e.getMessage()));
    }
}

ACE_CString bufferText(const xercesc::MemBufFormatTarget& target) {
    return ACE_CString(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
}

}  // namespace

void VorXmlUtil::initialize() {
    try {
        xercesc::XMLPlatformUtils::Initialize();
    } catch (const xercesc::XMLException& e) {
        LOG4CXX_ERROR(vorXmlDocumentLogger(), "Error during Xerces-c Initialization. Exception message:" << transcode(e.getMessage()));
    }
}

xercesc::DOMDocument* VorXmlUtil::parse(SafeDomParser& parser, const xercesc::InputSource& source) {
    ACE_CString errorText;
    // A fatal error (the entity expansion bound is one) leaves a partial tree, which is no document.
    if (runParser(parser, source, errorText, "An error occurred during parsing ") && parser.getErrorCount() == 0)
        return parser.getDocument();
    LOG4CXX_DEBUG(vorXmlDocumentLogger(), "VorXmlUtil::parse(): " << errorText);
    return nullptr;
}

void VorXmlUtil::copyXml(const xercesc::InputSource& source, xercesc::XMLFormatTarget& target,
                         const ACE_CString& schemaLocation) {
    SafeDomParser parser;
    ACE_CString errorText;
    if (!parseReportingErrors(parser, source, schemaLocation, errorText)) {
        LOG4CXX_ERROR(vorXmlDocumentLogger(), "VorXmlUtil::copyXml(): " << errorText);
        return;
    }
    if (xercesc::DOMDocument* document = parser.getDocument()) serialize(document, target);
}

void VorXmlUtil::validate(const xercesc::InputSource& source, const ACE_CString& schemaLocation) {
    SafeDomParser parser;
    ACE_CString errorText;
    if (!parseReportingErrors(parser, source, schemaLocation, errorText)) throwXmlError(errorText);
}

int32_t VorXmlUtil::validateText(const ACE_CString& xml, const ACE_CString& schemaLocation) {
    return VOR_GUARDED([&]() -> int32_t {
        validate(*vor::memorySource(xml), schemaLocation);
        return 0;
    });
}

int32_t VorXmlUtil::validateFile(const ACE_CString& path, const ACE_CString& schemaLocation) {
    return VOR_GUARDED([&]() -> int32_t {
        validate(*fileSourceOrThrow(path), schemaLocation);
        return 0;
    });
}

int32_t VorXmlUtil::writeXmlFile(const ACE_CString& xml, const ACE_CString& path, const ACE_CString& schemaLocation) {
    return VOR_GUARDED([&]() -> int32_t {
        // Parsed into memory first, so a text that does not parse leaves an existing file alone.
        xercesc::MemBufFormatTarget parsed(INITIAL_OUTPUT_CAPACITY);
        copyXml(*vor::memorySource(xml), parsed, schemaLocation);
        if (parsed.getLen() == 0) return 0;
        try {
            vor::XmlText widePath(path);
            xercesc::LocalFileFormatTarget file(widePath.get());
            file.writeChars(parsed.getRawBuffer(), parsed.getLen(), nullptr);
            file.flush();
        } catch (const xercesc::XMLException& e) {
            throwXmlError(transcode(e.getMessage()));
        }
        return 0;
    });
}

int32_t VorXmlUtil::readXmlFile(const ACE_CString& path, ACE_CString& xml, const ACE_CString& schemaLocation) {
    return VOR_GUARDED([&]() -> int32_t {
        xercesc::MemBufFormatTarget target(INITIAL_OUTPUT_CAPACITY);
        copyXml(*fileSourceOrThrow(path), target, schemaLocation);
        xml = bufferText(target);
        return 0;
    });
}
