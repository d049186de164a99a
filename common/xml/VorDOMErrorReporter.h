#ifndef COMMON_VORDOMERRORREPORTER_H
#define COMMON_VORDOMERRORREPORTER_H

#include <ace/SString.h>
#include <xercesc/sax/ErrorHandler.hpp>

// Keeps the readable text of the last error a parse reports:
// "Fatal error at [file '<id>', ]line L, column C: <message>." and, when
// errors are reported, "Error at [file '<id>', ]line L, column C.: <message>.".
// Warnings are ignored; fatal errors are always recorded.
class VorDOMErrorReporter : public xercesc::ErrorHandler {
public:
    explicit VorDOMErrorReporter(bool reportErrors) : hadErrors_(false), reportErrors_(reportErrors) {}
    ~VorDOMErrorReporter() override = default;

    void warning(const xercesc::SAXParseException& exception) override;
    void error(const xercesc::SAXParseException& exception) override;
    void fatalError(const xercesc::SAXParseException& exception) override;
    // Forgets that errors were seen; the message stays.
    void resetErrors() override;

    bool hadErrors() const { return hadErrors_; }
    const ACE_CString& getMessage() const { return message_; }

private:
    bool hadErrors_;
    bool reportErrors_;
    ACE_CString message_;
};

#endif
