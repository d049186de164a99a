/*
 * Parses a document into a DOM tree while counting element depth and characters, and refuses
 * entities from outside it. The scanner calls startElement, endElement and docCharacters, which
 * update the counts around the base class's tree building. A bound passed is noted in passedBound_
 * and thrown as BoundPassed; parse catches that and reports a fatal error to the handler, if one
 * is set. The counts start anew with each parse, while mostCharacters_ keeps the largest earlier
 * one for the destructor.
 */
#include "common/xml/XmlSafety.h"

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <malloc.h>

namespace {

using xercesc::XMLResourceIdentifier;

// A source that cannot be opened: the parser reports the entity as unreadable.
class RefusedSource : public xercesc::InputSource {
public:
    explicit RefusedSource(const XMLCh* systemId) : xercesc::InputSource(systemId) {}
    xercesc::BinInputStream* makeStream() const override { return nullptr; }
};

// Lets schema grammars resolve as usual and refuses everything else.
class ExternalEntityRefuser : public xercesc::XMLEntityResolver {
public:
    xercesc::InputSource* resolveEntity(XMLResourceIdentifier* resource) override {
        switch (resource->getResourceIdentifierType()) {
        case XMLResourceIdentifier::SchemaGrammar:
        case XMLResourceIdentifier::SchemaImport:
        case XMLResourceIdentifier::SchemaInclude:
        case XMLResourceIdentifier::SchemaRedefine:
            // Null makes Xerces open the schema itself. It would do the same for other entities,
            // hence the RefusedSource below, which the parser takes over and deletes.
            return nullptr;
        default:
            return new RefusedSource(resource->getSystemId());
        }
    }
};

// Thrown from the parser's callbacks: it leaves the scanner, which resets
// itself, and is caught by SafeDomParser::parse.
struct BoundPassed {};

// A parse this large has taken memory that the allocator would otherwise keep.
const XMLSize_t TRIM_AFTER_CHARACTERS = 1u << 20;

// Both are stateless or read-only, so one instance serves every parser of the process.
ExternalEntityRefuser& refuser() {
    static ExternalEntityRefuser instance;
    return instance;
}

xercesc::SecurityManager* expansionLimits() {
    static xercesc::SecurityManager* limits = [] {
        auto* made = new xercesc::SecurityManager();
        made->setEntityExpansionLimit(vor::SafeDomParser::MAX_ENTITY_EXPANSIONS);
        return made;
    }();
    return limits;
}

}  // namespace

namespace vor {

SafeDomParser::SafeDomParser() {
    setLoadExternalDTD(false);
    setXMLEntityResolver(&refuser());
    setSecurityManager(expansionLimits());
}

SafeDomParser::~SafeDomParser() {
    // characters_ holds the last parse and mostCharacters_ those before it, so both are asked:
    // 2,000,000 characters followed by a parse of 10 still exceed the mark of 1,048,576.
    if (std::max(mostCharacters_, characters_) < TRIM_AFTER_CHARACTERS) return;
    // The documents must go before the trim; the base destructor would free them only after it.
    resetDocumentPool();
    malloc_trim(0);
}

void SafeDomParser::parse(const xercesc::InputSource& source) {
    mostCharacters_ = std::max(mostCharacters_, characters_);
    // A parse left by an exception keeps its depth, so the count has to restart here.
    depth_ = 0;
    characters_ = 0;
    passedBound_.clear();
    try {
        xercesc::XercesDOMParser::parse(source);
        return;
    } catch (const BoundPassed&) {
    }
    xercesc::ErrorHandler* handler = getErrorHandler();
    if (!handler) return;
    XMLCh* message = xercesc::XMLString::transcode(passedBound_.c_str());
    const xercesc::SAXParseException error(message, source.getPublicId(), source.getSystemId(), 0, 0);
    // The exception has its own copy of the message. The release comes before fatalError because a
    // handler may throw.
    xercesc::XMLString::release(&message);
    handler->fatalError(error);
}

void SafeDomParser::startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId,
                                 const XMLCh* const elemPrefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                                 const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) {
    // depth_ is the number of open elements: the 256th level finds 255 open and passes, the 257th
    // finds 256 and is refused.
    if (depth_ >= MAX_ELEMENT_DEPTH) {
        passedBound_ = "The document nests elements deeper than " + std::to_string(MAX_ELEMENT_DEPTH) + " levels";
        throw BoundPassed();
    }
    for (XMLSize_t i = 0; i < attrCount; ++i) count(xercesc::XMLString::stringLen(attrList.elementAt(i)->getValue()));
    // An empty element ends inside the base's call, whether or not through endElement.
    const unsigned outer = depth_++;
    xercesc::XercesDOMParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
    if (isEmpty) depth_ = outer;
}

void SafeDomParser::endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int urlId, const bool isRoot,
                               const XMLCh* const elemPrefix) {
    // depth_ is unsigned, so a step below 0 would wrap to a huge depth and get the next element
    // refused.
    if (depth_ > 0) --depth_;
    xercesc::XercesDOMParser::endElement(elemDecl, urlId, isRoot, elemPrefix);
}

void SafeDomParser::docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) {
    // Counting first keeps a run that passes the bound out of the tree.
    count(length);
    xercesc::XercesDOMParser::docCharacters(chars, length, cdataSection);
}

void SafeDomParser::count(XMLSize_t characters) {
    characters_ += characters;
    // Content and attribute values share one total: exactly 4,194,304 is allowed, one more throws.
    // The unit is XMLCh, so a character stored as a surrogate pair counts twice.
    if (characters_ <= MAX_CHARACTERS) return;
    passedBound_ = "The document holds more than " + std::to_string(MAX_CHARACTERS) + " characters of content";
    throw BoundPassed();
}

}  // namespace vor
