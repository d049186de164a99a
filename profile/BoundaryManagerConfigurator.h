#ifndef PROFILE_BOUNDARYMANAGERCONFIGURATOR_H
#define PROFILE_BOUNDARYMANAGERCONFIGURATOR_H

#include "profile/IBoundaryManagerConfig.h"
#include "profile/IBoundaryManagerConfigurator.h"

#include <ace/SString.h>
#include <xercesc/util/XercesDefs.hpp>

#include <map>

XERCES_CPP_NAMESPACE_BEGIN
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace boundaryManager {

// The memory-boundary settings of an application: built-in definitions of
// "AvailableMemory" and "AvailableVirtualAddressSpace" and three global
// values, replaced or extended by the profile's boundaryManagerConfig
// element. Values are texts passed on uninterpreted; configure feeds the
// global values, then the element definitions, then the boundary
// definitions, each in name order.
class BoundaryManagerConfigurator : public IBoundaryManagerConfigurator {
public:
    BoundaryManagerConfigurator();
    ~BoundaryManagerConfigurator() override = default;

    void setDisableDataCollection(const ACE_CString& value);
    // Merges the element's content; raises 0x89007d1d or 0x89007d07 for a
    // missing node or one that is not an element.
    void parse(const xercesc::DOMNode* element);

    int32_t configure(IBoundaryManagerConfig* config) override;
    int32_t configure() override;

private:
    void parseElementDefinitions(const xercesc::DOMNode* element);
    void parseBoundaries(const xercesc::DOMNode* element);
    void parseGlobalConfig(const xercesc::DOMNode* element);
    void feed(IBoundaryManagerConfig& config) const;

    std::map<ACE_CString, ACE_CString> globalValues_;
    std::map<ACE_CString, BoundaryElementDefinition> elementDefinitions_;
    std::map<ACE_CString, BoundaryDefinition> boundaryDefinitions_;
};

}  // namespace boundaryManager

#endif
