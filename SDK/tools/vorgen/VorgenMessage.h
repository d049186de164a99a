#ifndef VORGEN_VORGENMESSAGE_H
#define VORGEN_VORGENMESSAGE_H

#include "SDK/tools/vorgen/BaseObject.h"
#include "SDK/tools/vorgen/IGeneratable.h"
#include "SDK/tools/vorgen/VariableDef.h"

#include <map>
#include <memory>
#include <string>

namespace vorgen {

// A message class: a C++ header, a C# class or a Java class whose members
// are serialised in the order of their names, byte by byte.
class Message : public BaseObject, public IGeneratable {
public:
    explicit Message(const ACE_CString& className) : BaseObject(className) {}

    // A name already present is dropped (the first member keeps its type and comment).
    void addMember(const ACE_CString& name, const ACE_CString& typeText, const ACE_CString& initialValue,
                   const ACE_CString& comment, const ACE_CString& className);
    // 0: the system's own serialisation; 1: the language's native serialisation.
    void setNativeSerialization(int mode) { serializationMode_ = mode; }
    // Only a version above 0 is written.
    void setVersion(int version) { version_ = version; }
    // With a version, the C++ class writes and checks the version field the
    // Java class does, first in its bytes (vorgen -cppversion); without, the
    // C++ class has none and reads only the members.
    void setCppVersionField(bool on) { cppVersionField_ = on; }
    bool hasNativeMember() const { return hasNativeMember_; }

    // Validates every member for the language, then writes the file (index 0).
    void generate(int language, int index, VorFormattedStringBuilder& builder) override;
    void generateJava(int language, int index, VorFormattedStringBuilder& builder) override;
    void writeCppHeader(VorFormattedStringBuilder& builder);
    void writeCSharpClass(VorFormattedStringBuilder& builder);
    void writeInitializerList(VorFormattedStringBuilder& builder);

private:
    void writeMembers(int language, int part, VorFormattedStringBuilder& builder);
    void writeHeading(const char* fileExtension, VorFormattedStringBuilder& builder);
    bool cppHasVersion() const { return cppVersionField_ && version_ > 0; }

    std::map<std::string, std::unique_ptr<VariableDef>> members_;
    int serializationMode_ = 0;
    int version_ = 0;
    bool cppVersionField_ = false;
    bool hasNativeMember_ = false;
};

}  // namespace vorgen

#endif
