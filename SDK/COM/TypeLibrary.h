#ifndef SDK_COM_TYPELIBRARY_H
#define SDK_COM_TYPELIBRARY_H

/* The server's type library as static tables: the contract with COM
 * clients. Registration, IDispatch and the minimal ITypeInfo all read them;
 * there is no binary type library. */

#include <string>
#include <utility>
#include <vector>

#include "platform/com/com.h"

namespace kelocom {

enum class ParamDirection { In, Out, InOut, Retval };
enum class MemberKind { Method, PropertyGet, PropertyPut };

// A parameter: VT_BSTR, VT_I4, VT_BOOL, VT_VARIANT, VT_UNKNOWN, or
// VT_DISPATCH for an interface named by typeName (an enumeration is VT_I4
// with its typeName). A put parameter has no name ("").
struct ParamDesc {
    ParamDirection direction;
    VARTYPE vt;
    const char* typeName;
    const char* name;
};

struct MemberDesc {
    DISPID dispid;
    MemberKind kind;
    const char* name;
    std::vector<ParamDesc> params;
    const char* help;
};

struct InterfaceDesc {
    const char* name;
    GUID iid;
    const char* help;
    bool dual;
    std::vector<MemberDesc> members;
};

struct CoclassDesc {
    const char* name;
    GUID clsid;
    const char* defaultInterface;
    const char* sourceInterface;  // null when it has none
    std::vector<const char*> otherInterfaces;
    const char* progId;                    // versioned
    const char* versionIndependentProgId;  // at most 39 characters, as the versioned one
    const char* help;
    bool aggregatable;  // describes only; the class factories decide
};

struct EnumDesc {
    const char* name;
    GUID guid;
    const char* help;
    std::vector<std::pair<const char*, int32_t>> values;
};

struct LibraryDesc {
    const char* name;
    GUID libid;
    WORD majorVersion;
    WORD minorVersion;
    LCID lcid;
    const char* help;
};

const LibraryDesc& typeLibrary();
// In the order of the module's class table.
const std::vector<CoclassDesc>& coclasses();
const std::vector<InterfaceDesc>& interfaces();
const EnumDesc& sessionFlagsEnum();

const InterfaceDesc* findInterface(const std::string& name);
const InterfaceDesc* findInterface(REFIID iid);
const CoclassDesc* findCoclass(REFCLSID clsid);
const CoclassDesc* findCoclass(const std::string& name);
const MemberDesc* findMember(const InterfaceDesc& desc, DISPID dispid);

}  // namespace kelocom

#endif
