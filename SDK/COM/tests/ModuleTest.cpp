/*
 * Checks the built module from outside, through the function pointers of ServerModule: which names
 * it exports, how its class factories behave, which class accepts an outer object, and when it
 * reports that it can be unloaded. The expected classes come from the coclasses() linked into the
 * test, while the objects come from the loaded module. The unload checks need a process in which
 * no other server object is alive.
 */
#include <gtest/gtest.h>

#include "SDK/COM/tests/ModuleSupport.h"
#include "SDK/COM/tests/ServerTestSupport.h"
#include "SDK/COM/TypeLibrary.h"

namespace kelocom {
namespace {

using kelocom_test::Held;
using kelocom_test::ServerModule;

// Hands the caller a reference to release. A failed lookup is only recorded, so the result can be
// null and the test goes on.
IClassFactory* factoryOf(REFCLSID clsid) {
    void* factory = nullptr;
    EXPECT_EQ(S_OK, ServerModule::get().getClassObject(clsid, IID_IClassFactory, &factory));
    return static_cast<IClassFactory*>(factory);
}

TEST(ComModuleTest, ExportsOnlyItsEntryPointsByName) {
    const ServerModule& module = ServerModule::get();
    ASSERT_NE(nullptr, module.getClassObject);
    EXPECT_NE(nullptr, module.canUnloadNow);
    EXPECT_NE(nullptr, module.registerServer);
    EXPECT_NE(nullptr, module.unregisterServer);
    // dlsym with a handle also searches the libraries the module depends on, so null means that
    // none of them offers the name either.
    EXPECT_EQ(nullptr, dlsym(module.handle, "DllMain"));
    EXPECT_EQ(nullptr, dlsym(module.handle, "_ZN7kelocom11coclassesEv"));  // kelocom::coclasses()
}

TEST(ComModuleTest, OneFactoryPerClass) {
    for (const CoclassDesc& coclass : coclasses()) {
        SCOPED_TRACE(coclass.name);
        IClassFactory* first = factoryOf(coclass.clsid);
        IClassFactory* second = factoryOf(coclass.clsid);
        ASSERT_NE(nullptr, first);
        // Both references are still held here, so equal addresses mean one shared factory and not
        // memory used again.
        EXPECT_EQ(first, second);
        Held<IDispatch> object;
        EXPECT_EQ(S_OK, first->CreateInstance(nullptr, findInterface(coclass.defaultInterface)->iid, object.out()));
        first->Release();
        second->Release();
    }
    GUID unknown;
    ASSERT_TRUE(GuidFromString("{00000000-1111-2222-3333-444444444444}", &unknown));
    // Starts non-null, so the null check below shows that the failing call cleared it.
    void* factory = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, ServerModule::get().getClassObject(unknown, IID_IClassFactory, &factory));
    EXPECT_EQ(nullptr, factory);
    EXPECT_EQ(static_cast<HRESULT>(0x80040111u), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(E_POINTER, ServerModule::get().getClassObject(coclasses()[0].clsid, IID_IClassFactory, nullptr));
    EXPECT_EQ(static_cast<HRESULT>(0x80004003u), E_POINTER);
}

// An outer object that counts its references, to see an aggregated inner
// object delegate to it.
class Outer : public IUnknown {
public:
    // Refuses every interface, so E_NOINTERFACE from an aggregated object shows that the question
    // went to the outer one.
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Only counts and never deletes, since the test keeps its Outer on the stack.
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};

TEST(ComModuleTest, OnlyTheEnumeratorIsAggregated) {
    Outer outer;
    for (const CoclassDesc& coclass : coclasses()) {
        SCOPED_TRACE(coclass.name);
        IClassFactory* factory = factoryOf(coclass.clsid);
        void* inner = nullptr;
        HRESULT hr = factory->CreateInstance(&outer, IID_IUnknown, &inner);
        if (std::string(coclass.name) != "CKeloEnum") {
            EXPECT_EQ(CLASS_E_NOAGGREGATION, hr);
            EXPECT_EQ(nullptr, inner);
            continue;
        }
        ASSERT_EQ(S_OK, hr);
        // The inner IUnknown is the object's own; its other interfaces count on the outer object.
        IUnknown* innerUnknown = static_cast<IUnknown*>(inner);
        {
            Held<IDispatch> asEnum;  // counts on the outer object, so it goes before the inner one
            ASSERT_EQ(S_OK, innerUnknown->QueryInterface(findInterface("IKeloEnum")->iid, asEnum.out()));
            // One reference from the start plus one from the QueryInterface makes 2; the AddRef
            // below makes 3, the Release 2, and the end of the scope brings it back to 1.
            EXPECT_EQ(2u, outer.refs);
            asEnum->AddRef();
            EXPECT_EQ(3u, outer.refs);
            asEnum->Release();
            void* ignored = nullptr;
            EXPECT_EQ(E_NOINTERFACE, asEnum->QueryInterface(IID_IDispatch, &ignored));  // asks the outer object
            // Aggregation hands out the inner IUnknown only.
            EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(&outer, IID_IDispatch, &ignored));
        }
        EXPECT_EQ(1u, outer.refs);
        innerUnknown->Release();
    }
    EXPECT_EQ(static_cast<HRESULT>(0x80040110u), CLASS_E_NOAGGREGATION);
}

TEST(ComModuleTest, CanUnloadOnlyWhenNothingLives) {
    const ServerModule& module = ServerModule::get();
    EXPECT_EQ(S_OK, module.canUnloadNow());
    IClassFactory* factory = factoryOf(coclasses()[0].clsid);
    void* object = nullptr;
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IID_IDispatch, &object));
    EXPECT_EQ(S_FALSE, module.canUnloadNow());
    static_cast<IUnknown*>(object)->Release();
    // The factory reference is still held here, so a factory alone does not keep the module in
    // use; a living object or LockServer(TRUE) does.
    EXPECT_EQ(S_OK, module.canUnloadNow());
    factory->LockServer(TRUE);
    EXPECT_EQ(S_FALSE, module.canUnloadNow());
    factory->LockServer(FALSE);
    EXPECT_EQ(S_OK, module.canUnloadNow());
}

}  // namespace
}  // namespace kelocom
