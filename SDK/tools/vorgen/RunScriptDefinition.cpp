#include "SDK/tools/vorgen/RunScriptDefinition.h"

namespace vorgen {

RunScriptDefinition::RunScriptDefinition(const ACE_CString& name, const ACE_CString& nameSpace,
                                         const ACE_CString& runOptions, bool redirection)
    : DefinitionBase(DEFINITION_RUNSCRIPT, name, nameSpace), runOptions_(runOptions), redirection_(redirection) {}

void RunScriptDefinition::addDependency(const ACE_CString& fileName) { dependencies_.push_back(fileName); }

bool RunScriptDefinition::getNextDependency(ACE_CString& fileName) {
    if (dependencyCursor_ >= dependencies_.size()) return false;
    fileName = dependencies_[dependencyCursor_++];
    return true;
}

}  // namespace vorgen
