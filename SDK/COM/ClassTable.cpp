#include "SDK/COM/ClassTable.h"

#include "SDK/COM/ApiObjects.h"
#include "SDK/COM/SessionObjects.h"
#include "SDK/COM/StreamObjects.h"

namespace kelocom {

namespace {

template <class T>
ObjectRoot* make() {
    return new T;
}

template <class T>
ClassEntry entry(bool aggregatable = false) {
    return {&T::coclassDesc(), &make<T>, aggregatable};
}

}  // namespace

const std::vector<ClassEntry>& classTable() {
    // Only the enumerator may be aggregated, whatever the type library's flags say.
    static const std::vector<ClassEntry> table = {
        entry<CKeloAPI>(),
        entry<CKeloConnection>(),
        entry<CKeloSession>(),
        entry<CKeloSessionCreationAttributes>(),
        entry<CKeloSessionOpenAttributes>(),
        entry<CKeloInputStream>(),
        entry<CKeloOutputStream>(),
        entry<CKeloTaskInputHandle>(),
        entry<CKeloTaskOutputHandle>(),
        entry<CKeloEnum>(true),
        entry<CKeloCOMException>(),
        entry<CKeloException>(),
        entry<CKeloSessionContext>(),
        entry<CKeloTaskContext>(),
        entry<CDefaultConnectionSecurityCallback>(),
    };
    return table;
}

const ClassEntry* findClass(REFCLSID clsid) {
    for (const ClassEntry& entry : classTable())
        if (entry.coclass->clsid == clsid) return &entry;
    return nullptr;
}

}  // namespace kelocom
