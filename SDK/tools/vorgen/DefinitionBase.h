#ifndef VORGEN_DEFINITIONBASE_H
#define VORGEN_DEFINITIONBASE_H

#include "SDK/tools/vorgen/IDefinition.h"

#include <vector>

namespace vorgen {

// What every definition has: kind, name, namespace and the targets (language
// code and output location) in file order, walked with a cursor.
class DefinitionBase : public IDefinition {
public:
    DefinitionBase(int kind, const ACE_CString& name, const ACE_CString& nameSpace);

    int getType() const override { return kind_; }
    const ACE_CString& getName() const override { return name_; }
    const ACE_CString& getNamespace() const { return namespace_; }

    void addTarget(int language, const ACE_CString& location);
    // Copies the target at the cursor and moves on; false at the end, the outputs untouched.
    bool getNextTarget(int& language, ACE_CString& location);
    void resetTargets() { targetCursor_ = 0; }

private:
    struct Target {
        int language;
        ACE_CString location;
    };

    int kind_;
    ACE_CString name_;
    std::vector<Target> targets_;
    size_t targetCursor_ = 0;
    ACE_CString namespace_;
};

}  // namespace vorgen

#endif
