#ifndef VORGEN_TYPETABLE_H
#define VORGEN_TYPETABLE_H

#include "SDK/tools/vorgen/VorgenTypeInfo.h"

#include <ace/SString.h>

namespace vorgen {

// Type ids of member types. 1000 is a spelling whose meaning depends on the
// target language; it is resolved per language through the spelling
// "<language prefix>_<type text>".
enum TypeId {
    TYPE_NONE = 0,
    TYPE_INT = 1,
    TYPE_UNSIGNED = 2,
    TYPE_FLOAT = 5,
    TYPE_DOUBLE = 6,
    TYPE_BOOL = 7,
    TYPE_CHAR = 8,
    TYPE_LARGE = 9,
    TYPE_STRING = 12,
    TYPE_SHORT = 13,
    TYPE_UNSIGNED_LARGE = 15,
    TYPE_BYTES = 16,
    TYPE_LANGUAGE_DEPENDENT = 1000,
    TYPE_NATIVE_OBJECT = 1001,
    TYPE_MESSAGE_OBJECT = 1002
};

// Fills the process-wide spelling map (normalised spelling to type id) and
// the language map (C++, C# and Java: type id to TypeInfo). Call once before
// any look-up; a second call changes nothing.
void buildTypeTable();

// The type id of a normalised spelling; false when the spelling is unknown.
bool findTypeId(const ACE_CString& normalisedSpelling, int& typeId);
// The record of the type id for the language; null when the language has no
// map (VB.NET, COM, unknown) or the map no record for the id.
const TypeInfo* findTypeInfo(int language, int typeId);

// "CPP", "CSHARP", ...: the prefix of language-dependent spellings.
const char* languagePrefix(int language);
// "CPP", "C#.NET", ...: the language's name in messages.
const char* languageDisplayName(int language);

// The texts written in place of a missing type name, read or write method.
const ACE_CString& noTypeFoundText();
const ACE_CString& noReadMethodText();
const ACE_CString& noWriteMethodText();

}  // namespace vorgen

#endif
