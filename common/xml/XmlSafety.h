#ifndef COMMON_XMLSAFETY_H
#define COMMON_XMLSAFETY_H

#include <xercesc/parsers/XercesDOMParser.hpp>

#include <string>

namespace vor {

// The DOM parser for every document that can come from outside: a profile,
// an administration request's content, a deployment descriptor, a service
// or type definition. It reads nothing the document names elsewhere (an
// external DTD is not loaded and a reference to an external entity is a
// fatal error; schemas named by the caller still load), and it holds the
// document to bounds that no real document comes near but that keep a made
// one from taking the process's memory or a thread for long: entity
// expansions, element depth and the characters of content and attributes.
//
// A bound passed ends the parse as a fatal error: reported to the error
// handler when there is one (as any fatal error is), and kept for
// boundPassed() and passedBound(); the tree read so far is not a document.
class SafeDomParser : public xercesc::XercesDOMParser {
public:
    // The XML library spends about 10 us on each expansion: a thousand
    // keep a refused document's cost to milliseconds of a worker.
    static const XMLSize_t MAX_ENTITY_EXPANSIONS = 1000;
    static const unsigned MAX_ELEMENT_DEPTH = 256;
    static const XMLSize_t MAX_CHARACTERS = 4u << 20;

    SafeDomParser();
    // A parser that read a large document gives its memory back to the
    // system as it goes, so that one such request leaves no lasting growth.
    ~SafeDomParser() override;

    // Hides the base's parse, so that a bound passed is reported as above.
    void parse(const xercesc::InputSource& source);

    bool boundPassed() const { return !passedBound_.empty(); }
    // The bound passed, in words ("" when none was).
    const std::string& passedBound() const { return passedBound_; }

    void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const XMLCh* const elemPrefix,
                      const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, const XMLSize_t attrCount,
                      const bool isEmpty, const bool isRoot) override;
    void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const elemPrefix) override;
    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override;

private:
    void count(XMLSize_t characters);

    unsigned depth_ = 0;
    XMLSize_t characters_ = 0;
    XMLSize_t mostCharacters_ = 0;
    std::string passedBound_;
};

}  // namespace vor

#endif
