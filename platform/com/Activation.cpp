#include "platform/com/Activation.h"

#include <dlfcn.h>
#include <string>
#include <vector>

#include "platform/winreg/winreg.h"

namespace {

// The registered server path of the class, false when there is none.
bool serverPath(REFCLSID clsid, std::string& path) {
    std::string key = "CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
    HKEY server = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), &server) != ERROR_SUCCESS) return false;
    uint32_t size = 0;
    uint32_t type = 0;
    int32_t rc = RegQueryValueEx(server, nullptr, &type, nullptr, &size);
    std::vector<uint8_t> buffer(size + 1, 0);
    if (rc == ERROR_SUCCESS && type == REG_SZ) rc = RegQueryValueEx(server, nullptr, &type, buffer.data(), &size);
    RegCloseKey(server);
    if (rc != ERROR_SUCCESS || type != REG_SZ) return false;
    path.assign(reinterpret_cast<const char*>(buffer.data()));
    // Registration always writes a full path; a bare name would be looked
    // up on the library search path, so it is not taken.
    return !path.empty() && path[0] == '/';
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID clsid, DWORD, void*, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    std::string path;
    if (!serverPath(clsid, path)) return REGDB_E_CLASSNOTREG;
    // Never closed: objects and factories of the server may live until the process ends.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return CO_E_DLLNOTFOUND;
    auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(module, "DllGetClassObject"));
    if (!getClassObject) return CO_E_ERRORINDLL;
    return getClassObject(clsid, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    void* factory = nullptr;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, &factory);
    if (FAILED(hr)) return hr;
    IClassFactory* classFactory = static_cast<IClassFactory*>(factory);
    hr = classFactory->CreateInstance(outer, riid, object);
    classFactory->Release();
    return hr;
}
