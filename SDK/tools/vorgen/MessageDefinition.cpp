#include "SDK/tools/vorgen/MessageDefinition.h"

namespace vorgen {

MessageDefinition::MessageDefinition(const ACE_CString& name, int nativeSerialization, const ACE_CString& nameSpace,
                                     bool autoVersioning, int version)
    : DefinitionBase(DEFINITION_MESSAGE, name, nameSpace),
      nativeSerialization_(nativeSerialization),
      autoVersioning_(autoVersioning),
      version_(version) {}

void MessageDefinition::addMember(const ACE_CString& name, const ACE_CString& type, const ACE_CString& comment,
                                  const ACE_CString& className) {
    members_.push_back(Member{name, type, comment, className});
}

bool MessageDefinition::getNextMember(ACE_CString& name, ACE_CString& type, ACE_CString& comment,
                                      ACE_CString& className) {
    if (memberCursor_ >= members_.size()) return false;
    const Member& member = members_[memberCursor_++];
    name = member.name;
    type = member.type;
    comment = member.comment;
    className = member.className;
    return true;
}

}  // namespace vorgen
