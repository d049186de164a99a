#ifndef VORGEN_CLIENTDEFINITION_H
#define VORGEN_CLIENTDEFINITION_H

#include "SDK/tools/vorgen/DefinitionBase.h"

namespace vorgen {

// A client skeleton to generate for an application, synchronous or asynchronous.
class ClientDefinition : public DefinitionBase {
public:
    ClientDefinition(const ACE_CString& name, const ACE_CString& nameSpace, const ACE_CString& application, int async)
        : DefinitionBase(DEFINITION_CLIENT, name, nameSpace), application_(application), async_(async) {}

    const ACE_CString& getApplication() const { return application_; }
    // 1 for the asynchronous mode, 0 for the synchronous one.
    int isAsync() const { return async_; }

private:
    ACE_CString application_;
    int async_;
};

}  // namespace vorgen

#endif
