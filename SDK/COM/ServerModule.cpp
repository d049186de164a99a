// The exports of Corvane.Voralis.Kelo.COM.so, by name. Loading the library
// cannot fail: the module lock is a plain mutex.
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <string>

#include "SDK/COM/ClassFactory.h"
#include "SDK/COM/ModuleLock.h"
#include "SDK/COM/Registration.h"

#define KELOCOM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The full path of the file this code was loaded from.
std::string modulePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&modulePath), &info) || !info.dli_fname) return std::string();
    char full[PATH_MAX];
    return realpath(info.dli_fname, full) ? std::string(full) : std::string(info.dli_fname);
}

}  // namespace

KELOCOM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = kelocom::classFactoryFor(clsid);
    if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
    return factory->QueryInterface(riid, object);
}

KELOCOM_EXPORT HRESULT DllCanUnloadNow() { return kelocom::moduleLockCount() == 0 ? S_OK : S_FALSE; }

KELOCOM_EXPORT HRESULT DllRegisterServer() {
    std::string path = modulePath();
    if (path.empty()) return E_UNEXPECTED;
    return kelocom::registerServer(path);
}

KELOCOM_EXPORT HRESULT DllUnregisterServer() { return kelocom::unregisterServer(); }
