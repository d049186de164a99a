#ifndef VORGEN_RUNSCRIPTDEFINITION_H
#define VORGEN_RUNSCRIPTDEFINITION_H

#include "SDK/tools/vorgen/DefinitionBase.h"

namespace vorgen {

// Run scripts to generate: the run options, whether output is redirected,
// and the file names of the selected dependencies in file order. Its
// namespace is the package of the class the scripts start.
class RunScriptDefinition : public DefinitionBase {
public:
    RunScriptDefinition(const ACE_CString& name, const ACE_CString& nameSpace, const ACE_CString& runOptions,
                        bool redirection);

    const ACE_CString& getRunOptions() const { return runOptions_; }
    bool isRedirection() const { return redirection_; }

    void addDependency(const ACE_CString& fileName);
    void resetDependencies() { dependencyCursor_ = 0; }
    // Copies the dependency at the cursor and moves on; false at the end.
    bool getNextDependency(ACE_CString& fileName);

private:
    ACE_CString runOptions_;
    bool redirection_;
    std::vector<ACE_CString> dependencies_;
    size_t dependencyCursor_ = 0;
};

}  // namespace vorgen

#endif
