#ifndef VORGEN_SERVICEDEFINITION_H
#define VORGEN_SERVICEDEFINITION_H

#include "SDK/tools/vorgen/DefinitionBase.h"

namespace vorgen {

// A service skeleton to generate; it has nothing beyond the common data.
class ServiceDefinition : public DefinitionBase {
public:
    ServiceDefinition(const ACE_CString& name, const ACE_CString& nameSpace)
        : DefinitionBase(DEFINITION_SERVICE, name, nameSpace) {}
};

}  // namespace vorgen

#endif
