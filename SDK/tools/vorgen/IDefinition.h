#ifndef VORGEN_IDEFINITION_H
#define VORGEN_IDEFINITION_H

#include <ace/SString.h>

namespace vorgen {

// Kinds of definition, the result of IDefinition::getType.
enum DefinitionKind { DEFINITION_MESSAGE = 0, DEFINITION_CLIENT = 1, DEFINITION_SERVICE = 2, DEFINITION_RUNSCRIPT = 3 };

// One declaration of the definition file: what to generate and under which name.
class IDefinition {
public:
    virtual int getType() const = 0;
    virtual const ACE_CString& getName() const = 0;
    virtual ~IDefinition() = default;
};

}  // namespace vorgen

#endif
