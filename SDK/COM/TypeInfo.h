#ifndef SDK_COM_TYPEINFO_H
#define SDK_COM_TYPEINFO_H

#include "SDK/COM/TypeLibrary.h"

namespace kelocom {

// A minimal ITypeInfo over the tables, for an interface or a class:
// GetTypeAttr (its GUID and member count), GetDocumentation and
// GetIDsOfNames (of a class: of its default interface); every other
// operation answers E_NOTIMPL. The object comes with one reference.
ITypeInfo* newTypeInfo(const InterfaceDesc& desc);
ITypeInfo* newTypeInfo(const CoclassDesc& desc);

}  // namespace kelocom

#endif
