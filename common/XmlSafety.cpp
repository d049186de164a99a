#include "common/XmlSafety.h"

#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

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
            return nullptr;
        default:
            return new RefusedSource(resource->getSystemId());
        }
    }
};

}  // namespace

namespace vor {

void refuseExternalEntities(xercesc::XercesDOMParser& parser) {
    // Stateless, so one instance serves every parser of the process.
    static ExternalEntityRefuser refuser;
    parser.setLoadExternalDTD(false);
    parser.setXMLEntityResolver(&refuser);
}

}  // namespace vor
