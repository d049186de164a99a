#ifndef SDK_COM_CLASSTABLE_H
#define SDK_COM_CLASSTABLE_H

#include <vector>

#include "SDK/COM/ObjectRoot.h"
#include "SDK/COM/TypeLibrary.h"

namespace kelocom {

// One class of the module: its type-library entry, how to make an object
// (with no reference yet) and whether the factory lets it be aggregated.
struct ClassEntry {
    const CoclassDesc* coclass;
    ObjectRoot* (*create)();
    bool aggregatable;
};

// The 15 classes in registration order.
const std::vector<ClassEntry>& classTable();
const ClassEntry* findClass(REFCLSID clsid);

}  // namespace kelocom

#endif
