#ifndef TESTING_TESTXML_H
#define TESTING_TESTXML_H

#include "common/xml/VorXmlUtil.h"
#include "common/xml/XmlSafety.h"
#include "common/xml/XmlText.h"

#include <xercesc/dom/DOM.hpp>

#include <memory>
#include <stdexcept>
#include <string>

// A parsed XML text for a test; its nodes live as long as the object.
class TestXml {
public:
    explicit TestXml(const std::string& xml) : text_(xml.c_str()) {
        VorXmlUtil::initialize();
        parser_.reset(new vor::SafeDomParser());
        document_ = VorXmlUtil::parse(*parser_, *vor::memorySource(text_));
        if (!document_ || !document_->getDocumentElement()) throw std::runtime_error("test XML did not parse");
    }

    xercesc::DOMElement* root() const { return document_->getDocumentElement(); }
    // The first element with the tag, the root included; null when there is none.
    xercesc::DOMNode* first(const char* tag) const { return VorXmlUtil::findElement(root(), tag); }
    // A text node, for the readers' "not an element" check.
    xercesc::DOMNode* textNode() const { return document_->createTextNode(u"text"); }

private:
    ACE_CString text_;
    std::unique_ptr<vor::SafeDomParser> parser_;
    xercesc::DOMDocument* document_ = nullptr;
};

#endif
