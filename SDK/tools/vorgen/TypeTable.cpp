#include "SDK/tools/vorgen/TypeTable.h"

#include "SDK/tools/vorgen/Languages.h"
#include "SDK/tools/vorgen/VariableType.h"

#include <map>

namespace vorgen {

namespace {

typedef std::map<int, TypeInfo> TypeInfoMap;

std::map<ACE_CString, int>& spellingMap() {
    static std::map<ACE_CString, int> spellings;
    return spellings;
}

std::map<int, TypeInfoMap>& languageMap() {
    static std::map<int, TypeInfoMap> languages;
    return languages;
}

struct Spelling {
    int typeId;
    const char* text;
};

// In insertion order; an already present spelling keeps its first id. The
// misspellings "usigned" and "numberic" are accepted spellings.
const Spelling SPELLINGS[] = {
    {TYPE_NATIVE_OBJECT, "native"},
    {TYPE_MESSAGE_OBJECT, "voralis"},
    {TYPE_INT, "int"},
    {TYPE_INT, "integer"},
    {TYPE_INT, "number"},
    {TYPE_INT, "numeric"},
    {TYPE_UNSIGNED, "unsigned"},
    {TYPE_UNSIGNED, "unsigned int"},
    {TYPE_UNSIGNED, "unsigned integer"},
    {TYPE_UNSIGNED, "unsigned number"},
    {TYPE_UNSIGNED, "unsigned numeric"},
    {TYPE_FLOAT, "float"},
    {TYPE_FLOAT, "decimal"},
    {TYPE_DOUBLE, "double"},
    {TYPE_DOUBLE, "real"},
    {TYPE_BOOL, "bool"},
    {TYPE_BOOL, "boolean"},
    {TYPE_BOOL, "logical"},
    {TYPE_CHAR, "char"},
    {TYPE_CHAR, "character"},
    {TYPE_LARGE, "large"},
    {TYPE_LARGE, "large int"},
    {TYPE_LARGE, "large integer"},
    {TYPE_LARGE, "large number"},
    {TYPE_LARGE, "large numeric"},
    {TYPE_LARGE, "JAVA_long"},
    {TYPE_UNSIGNED_LARGE, "large unsigned"},
    {TYPE_UNSIGNED_LARGE, "unsigned large"},
    {TYPE_UNSIGNED_LARGE, "unsigned large int"},
    {TYPE_UNSIGNED_LARGE, "large usigned int"},
    {TYPE_UNSIGNED_LARGE, "unsigned large integer"},
    {TYPE_UNSIGNED_LARGE, "large unsigned integer"},
    {TYPE_UNSIGNED_LARGE, "unsigned large number"},
    {TYPE_UNSIGNED_LARGE, "large unsigned number"},
    {TYPE_UNSIGNED_LARGE, "unsigned large numeric"},
    {TYPE_UNSIGNED_LARGE, "large unsigned numeric"},
    {TYPE_STRING, "char *"},
    {TYPE_STRING, "string"},
    {TYPE_BYTES, "bytes"},
    {TYPE_BYTES, "byte array"},
    {TYPE_BYTES, "byteArray"},
    {TYPE_SHORT, "short"},
    {TYPE_SHORT, "short int"},
    {TYPE_SHORT, "short integer"},
    {TYPE_SHORT, "short number"},
    {TYPE_SHORT, "short numberic"},
    {TYPE_SHORT, "unsigned short"},
    {TYPE_SHORT, "short unsigned"},
    {TYPE_SHORT, "unsigned short int"},
    {TYPE_SHORT, "short unsigned int"},
    {TYPE_SHORT, "unsigned short integer"},
    {TYPE_SHORT, "short unsigned integer"},
    {TYPE_SHORT, "unsigned short number"},
    {TYPE_SHORT, "short unsigned number"},
    {TYPE_SHORT, "unsigned short numberic"},
    {TYPE_SHORT, "short unsigned numberic"},
};

struct Record {
    int language;
    int typeId;
    const char* typeName;
    const char* readMethod;
    const char* writeMethod;
};

// C++ reads and writes through overloads, so its records name no method.
// The C# name of the boolean type is "boolean" as the generated code has it.
const Record RECORDS[] = {
    {LANGUAGE_JAVA, TYPE_NATIVE_OBJECT, "Serializable", "", ""},
    {LANGUAGE_JAVA, TYPE_MESSAGE_OBJECT, "Message", "", ""},
    {LANGUAGE_CPP, TYPE_INT, "int", "", ""},
    {LANGUAGE_CSHARP, TYPE_INT, "int", "ReadInt32", "WriteInt32"},
    {LANGUAGE_JAVA, TYPE_INT, "int", "readInt", "writeInt"},
    {LANGUAGE_CPP, TYPE_UNSIGNED, "unsigned int", "", ""},
    {LANGUAGE_CSHARP, TYPE_UNSIGNED, "unsigned int", "ReadUInt32", "WriteUInt32"},
    {LANGUAGE_CPP, TYPE_FLOAT, "float", "", ""},
    {LANGUAGE_CSHARP, TYPE_FLOAT, "float", "ReadSingle", "WriteSingle"},
    {LANGUAGE_JAVA, TYPE_FLOAT, "float", "readFloat", "writeFloat"},
    {LANGUAGE_CPP, TYPE_DOUBLE, "double", "", ""},
    {LANGUAGE_CSHARP, TYPE_DOUBLE, "double", "ReadDouble", "WriteDouble"},
    {LANGUAGE_JAVA, TYPE_DOUBLE, "double", "readDouble", "writeDouble"},
    {LANGUAGE_CPP, TYPE_BOOL, "bool", "", ""},
    {LANGUAGE_CSHARP, TYPE_BOOL, "boolean", "ReadBoolean", "WriteBoolean"},
    {LANGUAGE_JAVA, TYPE_BOOL, "boolean", "readBoolean", "writeBoolean"},
    {LANGUAGE_CPP, TYPE_CHAR, "char", "", ""},
    {LANGUAGE_CSHARP, TYPE_CHAR, "char", "ReadChar", "WriteChar"},
    {LANGUAGE_JAVA, TYPE_CHAR, "char", "readChar", "writeChar"},
    {LANGUAGE_CPP, TYPE_LARGE, "long long", "", ""},
    {LANGUAGE_CSHARP, TYPE_LARGE, "System.Int64", "ReadInt64", "WriteInt64"},
    {LANGUAGE_JAVA, TYPE_LARGE, "long", "readLong", "writeLong"},
    {LANGUAGE_CPP, TYPE_UNSIGNED_LARGE, "unsigned long long", "", ""},
    {LANGUAGE_CSHARP, TYPE_UNSIGNED_LARGE, "System.UInt64", "ReadUInt64", "WriteUInt64"},
    {LANGUAGE_CPP, TYPE_STRING, "char*", "", ""},
    {LANGUAGE_CSHARP, TYPE_STRING, "string", "ReadString", "WriteString"},
    {LANGUAGE_JAVA, TYPE_STRING, "String", "readString", "writeString"},
    {LANGUAGE_JAVA, TYPE_BYTES, "byte[]", "readByteArray", "writeByteArray"},
    {LANGUAGE_CPP, TYPE_SHORT, "short", "", ""},
    {LANGUAGE_CSHARP, TYPE_SHORT, "System.Int16", "ReadInt16", "WriteInt16"},
    {LANGUAGE_JAVA, TYPE_SHORT, "short", "readShort", "writeShort"},
};

const char* const PREFIXES[] = {"UNKNOWN", "CPP", "CSHARP", "VBNET", "JAVA", "COM"};
const char* const DISPLAY_NAMES[] = {"Unknown Target", "CPP", "C#.NET", "VB.NET", "JAVA", "COM Automation"};

// The text tables cover the codes 0 to 5; any other code reads as unknown
// rather than past the table's end.
int tableIndex(int language) { return language >= LANGUAGE_UNKNOWN && language <= LANGUAGE_COM ? language : 0; }

}  // namespace

void buildTypeTable() {
    for (const Spelling& spelling : SPELLINGS)
        spellingMap().emplace(VariableType(spelling.text).getText(), spelling.typeId);
    // The three languages with records get their map even before the first record.
    for (int language : {LANGUAGE_CPP, LANGUAGE_CSHARP, LANGUAGE_JAVA}) languageMap()[language];
    for (const Record& record : RECORDS)
        languageMap()[record.language].emplace(
            record.typeId, TypeInfo(record.typeId, record.typeName, record.readMethod, record.writeMethod));
}

bool findTypeId(const ACE_CString& normalisedSpelling, int& typeId) {
    auto found = spellingMap().find(normalisedSpelling);
    if (found == spellingMap().end()) return false;
    typeId = found->second;
    return true;
}

const TypeInfo* findTypeInfo(int language, int typeId) {
    auto types = languageMap().find(language);
    if (types == languageMap().end()) return nullptr;
    auto found = types->second.find(typeId);
    return found == types->second.end() ? nullptr : &found->second;
}

const char* languagePrefix(int language) { return PREFIXES[tableIndex(language)]; }

const char* languageDisplayName(int language) { return DISPLAY_NAMES[tableIndex(language)]; }

const ACE_CString& noTypeFoundText() {
    static const ACE_CString text("*** No Type Found ***");
    return text;
}

const ACE_CString& noReadMethodText() {
    static const ACE_CString text("*** No Appropriate Read Method Found ***");
    return text;
}

const ACE_CString& noWriteMethodText() {
    static const ACE_CString text("*** No Appropriate Write Method Found ***");
    return text;
}

}  // namespace vorgen
