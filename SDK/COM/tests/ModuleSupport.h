/*
 * Opens the built server with dlopen and looks up its four exported entry points, so tests reach
 * it through function pointers and need not link to it. The first get() does the loading, later
 * calls return the same table, and no dlclose follows. After a failed load the pointers in the
 * table are null.
 */
#ifndef SDK_COM_TESTS_MODULESUPPORT_H
#define SDK_COM_TESTS_MODULESUPPORT_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include "platform/com/com.h"

namespace kelocom_test {

// The built server, loaded once as a client loads it and kept loaded.
struct ServerModule {
    void* handle = nullptr;
    DllGetClassObjectFunction getClassObject = nullptr;
    DllCanUnloadNowFunction canUnloadNow = nullptr;
    DllRegisterServerFunction registerServer = nullptr;
    DllRegisterServerFunction unregisterServer = nullptr;

    static const ServerModule& get() {
        static const ServerModule module = load();
        return module;
    }

private:
    static ServerModule load() {
        ServerModule module;
        // RTLD_NOW makes an unresolved function fail here and not at some later call; RTLD_LOCAL
        // keeps the server's symbols from satisfying other libraries.
        module.handle = dlopen(KELOCOM_MODULE, RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(nullptr, module.handle) << dlerror();
        if (!module.handle) return module;
        module.getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(module.handle, "DllGetClassObject"));
        module.canUnloadNow = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(module.handle, "DllCanUnloadNow"));
        module.registerServer = reinterpret_cast<DllRegisterServerFunction>(dlsym(module.handle, "DllRegisterServer"));
        module.unregisterServer =
            reinterpret_cast<DllRegisterServerFunction>(dlsym(module.handle, "DllUnregisterServer"));
        return module;
    }
};

}  // namespace kelocom_test

#endif
