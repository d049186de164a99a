#ifndef VORGEN_MESSAGEDEFINITION_H
#define VORGEN_MESSAGEDEFINITION_H

#include "SDK/tools/vorgen/DefinitionBase.h"

namespace vorgen {

// A message class to generate: its data members in file order (walked with a
// cursor), the serialization it asks for and its version.
class MessageDefinition : public DefinitionBase {
public:
    MessageDefinition(const ACE_CString& name, int nativeSerialization, const ACE_CString& nameSpace,
                      bool autoVersioning, int version);

    void addMember(const ACE_CString& name, const ACE_CString& type, const ACE_CString& comment,
                   const ACE_CString& className);
    // Copies the member at the cursor and moves on; false at the end, the outputs untouched.
    bool getNextMember(ACE_CString& name, ACE_CString& type, ACE_CString& comment, ACE_CString& className);
    void resetMembers() { memberCursor_ = 0; }

    // 1 for the target language's native serialization, 0 for the system's own.
    int isNativeSerialization() const { return nativeSerialization_; }
    bool isAutoVersioning() const { return autoVersioning_; }
    int getVersion() const { return version_; }

private:
    struct Member {
        ACE_CString name;
        ACE_CString type;
        ACE_CString comment;
        ACE_CString className;
    };

    std::vector<Member> members_;
    size_t memberCursor_ = 0;
    int nativeSerialization_;
    bool autoVersioning_;
    int version_;
};

}  // namespace vorgen

#endif
