#ifndef VORGEN_VORGENTYPEINFO_H
#define VORGEN_VORGENTYPEINFO_H

#include <ace/SString.h>

namespace vorgen {

// What one target language needs for one type id: the type name to declare
// and the stream methods that read and write a value of it (empty when the
// language's generated code names no method).
class TypeInfo {
public:
    TypeInfo(int typeId, const ACE_CString& typeName) : typeId_(typeId), typeName_(typeName) {}
    TypeInfo(int typeId, const ACE_CString& typeName, const ACE_CString& readMethod, const ACE_CString& writeMethod)
        : typeId_(typeId), typeName_(typeName), readMethod_(readMethod), writeMethod_(writeMethod) {}
    TypeInfo(const TypeInfo&) = default;
    TypeInfo& operator=(const TypeInfo&) = default;
    virtual ~TypeInfo() = default;

    int getTypeId() const { return typeId_; }
    const ACE_CString& getTypeName() const { return typeName_; }
    const ACE_CString& getReadMethod() const { return readMethod_; }
    const ACE_CString& getWriteMethod() const { return writeMethod_; }

private:
    int typeId_;
    ACE_CString typeName_;
    ACE_CString readMethod_;
    ACE_CString writeMethod_;
};

}  // namespace vorgen

#endif
