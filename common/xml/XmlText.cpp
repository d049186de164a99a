/*
 * Converts UTF-8 text to Xerces strings and wraps text or a file path as a parser input source;
 * fileSource converts its path through XmlText.
 */
#include "common/xml/XmlText.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

namespace vor {

XmlText::XmlText(const ACE_CString& text) : text_(nullptr) {
    try {
        xercesc::TranscodeFromStr wide(reinterpret_cast<const XMLByte*>(text.c_str()), text.length(), "UTF-8");
        // adopt() passes the buffer on to text_, which the destructor releases.
        text_ = wide.adopt();
    } catch (const xercesc::XMLException&) {
    }
    // After a failed conversion text_ is still null; the empty copy keeps get() non-null.
    if (!text_) text_ = xercesc::XMLString::replicate(u"");
}

XmlText::~XmlText() { xercesc::XMLString::release(&text_); }

std::unique_ptr<xercesc::InputSource> memorySource(const ACE_CString& xml) {
    return std::make_unique<xercesc::MemBufInputSource>(reinterpret_cast<const XMLByte*>(xml.c_str()), xml.length(),
                                                        "");
}

std::unique_ptr<xercesc::InputSource> fileSource(const ACE_CString& path) {
    XmlText widePath(path);
    return std::make_unique<xercesc::LocalFileInputSource>(widePath.get());
}

}  // namespace vor
