#ifndef COMMON_XMLTEXT_H
#define COMMON_XMLTEXT_H

#include <ace/SString.h>
#include <xercesc/sax/InputSource.hpp>

#include <memory>

namespace vor {

// A narrow UTF-8 text as a DOM string, held for the object's lifetime. A text
// that is not valid UTF-8 becomes the empty DOM string.
class XmlText {
public:
    explicit XmlText(const ACE_CString& text);
    ~XmlText();
    XmlText(const XmlText&) = delete;
    XmlText& operator=(const XmlText&) = delete;

    const XMLCh* get() const { return text_; }

private:
    XMLCh* text_;
};

// An in-memory source over the text's bytes (empty system id); it does not copy them.
std::unique_ptr<xercesc::InputSource> memorySource(const ACE_CString& xml);
std::unique_ptr<xercesc::InputSource> fileSource(const ACE_CString& path);

}  // namespace vor

#endif
