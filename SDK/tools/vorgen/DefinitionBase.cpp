#include "SDK/tools/vorgen/DefinitionBase.h"

namespace vorgen {

DefinitionBase::DefinitionBase(int kind, const ACE_CString& name, const ACE_CString& nameSpace)
    : kind_(kind), name_(name), namespace_(nameSpace) {}

void DefinitionBase::addTarget(int language, const ACE_CString& location) {
    targets_.push_back(Target{language, location});
}

bool DefinitionBase::getNextTarget(int& language, ACE_CString& location) {
    if (targetCursor_ >= targets_.size()) return false;
    const Target& target = targets_[targetCursor_++];
    language = target.language;
    location = target.location;
    return true;
}

}  // namespace vorgen
