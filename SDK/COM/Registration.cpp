#include "SDK/COM/Registration.h"

#include "SDK/COM/TypeLibrary.h"
#include "platform/winreg/winreg.h"

namespace kelocom {

namespace {

const char* const kServerKeyName = "InprocServer32";
const char* const kApplicationId = "";  // no application id is registered

// Thrown out of a step so that the first registry failure ends the run.
struct RegistryFailure {
    int32_t code;
};

void check(int32_t rc) {
    if (rc != ERROR_SUCCESS) throw RegistryFailure{rc};
}

void setText(const std::string& key, const char* name, const std::string& text) {
    HKEY handle = nullptr;
    check(RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), &handle, nullptr));
    int32_t rc = RegSetValueEx(handle, name, REG_SZ, reinterpret_cast<const uint8_t*>(text.c_str()),
                               static_cast<uint32_t>(text.size() + 1));
    RegCloseKey(handle);
    check(rc);
}

void createKey(const std::string& key) {
    HKEY handle = nullptr;
    check(RegCreateKeyEx(HKEY_CLASSES_ROOT, key.c_str(), &handle, nullptr));
    RegCloseKey(handle);
}

// Removes a key with all it holds; a key that is not there is fine.
void removeKey(const std::string& key) {
    int32_t rc = RegDeleteTree(HKEY_CLASSES_ROOT, key.c_str());
    if (rc != ERROR_FILE_NOT_FOUND) check(rc);
}

void registerClass(const CoclassDesc& coclass, const std::string& modulePath, const std::string& libid) {
    const std::string clsid = GuidToString(coclass.clsid);
    const std::string friendlyName = std::string(coclass.name) + " Object";
    const std::string progId = coclass.progId;
    const std::string independent = coclass.versionIndependentProgId;

    setText(progId, nullptr, friendlyName);
    setText(progId + "\\CLSID", nullptr, clsid);

    setText(independent, nullptr, friendlyName);
    setText(independent + "\\CLSID", nullptr, clsid);
    setText(independent + "\\CurVer", nullptr, progId);

    const std::string classKey = "CLSID\\" + clsid;
    removeKey(classKey);
    setText(classKey, nullptr, friendlyName);
    setText(classKey, "AppID", kApplicationId);
    setText(classKey + "\\ProgID", nullptr, progId);
    setText(classKey + "\\VersionIndependentProgID", nullptr, independent);
    removeKey(classKey + "\\Programmable");
    createKey(classKey + "\\Programmable");
    setText(classKey + "\\" + kServerKeyName, nullptr, modulePath);
    setText(classKey + "\\" + kServerKeyName, "ThreadingModel", "apartment");
    setText(classKey + "\\TypeLib", nullptr, libid);
}

void unregisterClass(const CoclassDesc& coclass) {
    removeKey(coclass.progId);
    removeKey(coclass.versionIndependentProgId);
    removeKey("CLSID\\" + GuidToString(coclass.clsid));
}

std::string libraryVersion() {
    const LibraryDesc& library = typeLibrary();
    return std::to_string(library.majorVersion) + "." + std::to_string(library.minorVersion);
}

std::string versionKey() { return "TypeLib\\" + GuidToString(typeLibrary().libid) + "\\" + libraryVersion(); }

// The automation marshaller's class, which every interface of a type library
// names as its proxy: callers that look an interface up find it there.
const char* const kAutomationProxy = "{00020424-0000-0000-C000-000000000046}";

// What registering a type library writes for each of its interfaces.
void registerInterface(const InterfaceDesc& desc, const std::string& libid) {
    const std::string key = "Interface\\" + GuidToString(desc.iid);
    setText(key, nullptr, desc.name);
    setText(key + "\\ProxyStubClsid", nullptr, kAutomationProxy);
    setText(key + "\\ProxyStubClsid32", nullptr, kAutomationProxy);
    setText(key + "\\TypeLib", nullptr, libid);
    setText(key + "\\TypeLib", "Version", libraryVersion());
}

// The default value of a key, or "" when it has none.
std::string defaultText(const std::string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key.c_str(), &handle) != ERROR_SUCCESS) return "";
    char buffer[256];
    uint32_t size = sizeof buffer;
    uint32_t type = 0;
    int32_t rc = RegQueryValueEx(handle, nullptr, &type, reinterpret_cast<uint8_t*>(buffer), &size);
    RegCloseKey(handle);
    return rc == ERROR_SUCCESS && type == REG_SZ && size > 0 ? std::string(buffer, size - 1) : "";
}

// Removes a top key once nothing is left in it.
void removeIfEmpty(const char* key) {
    HKEY handle = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, key, &handle) != ERROR_SUCCESS) return;
    char name[64];
    uint32_t size = sizeof name;
    int32_t rc = RegEnumKeyEx(handle, 0, name, &size);
    RegCloseKey(handle);
    if (rc == ERROR_NO_MORE_ITEMS) removeKey(key);
}

void registerTypeLibrary(const std::string& modulePath) {
    // The type library is always inside the server file.
    std::string folder = modulePath.substr(0, modulePath.find_last_of('/'));
    if (folder.empty()) folder = "/";
    const std::string key = versionKey();
    setText(key, nullptr, typeLibrary().help);
    setText(key + "\\0\\win32", nullptr, modulePath);
    setText(key + "\\FLAGS", nullptr, "0");
    setText(key + "\\HELPDIR", nullptr, folder);
    const std::string libid = GuidToString(typeLibrary().libid);
    for (const InterfaceDesc& desc : interfaces()) registerInterface(desc, libid);
}

void unregisterTypeLibrary() {
    const std::string libid = GuidToString(typeLibrary().libid);
    removeKey("TypeLib\\" + libid);
    // An interface that another library registered since is that library's.
    for (const InterfaceDesc& desc : interfaces()) {
        const std::string key = "Interface\\" + GuidToString(desc.iid);
        if (defaultText(key + "\\TypeLib") == libid) removeKey(key);
    }
    removeIfEmpty("TypeLib");
    removeIfEmpty("Interface");
}

HRESULT asHresult(int32_t code) { return HRESULT_FROM_WIN32(static_cast<uint32_t>(code)); }

}  // namespace

HRESULT registerServer(const std::string& modulePath) {
    // The registration's values are made durable together, not one flush each.
    RegBeginWrites();
    HRESULT result = S_OK;
    try {
        const std::string libid = GuidToString(typeLibrary().libid);
        for (const CoclassDesc& coclass : coclasses()) registerClass(coclass, modulePath, libid);
        registerTypeLibrary(modulePath);
    } catch (const RegistryFailure& failure) {
        result = asHresult(failure.code);
    } catch (...) {
        result = E_FAIL;
    }
    const int32_t committed = RegCommitWrites();
    return result == S_OK && committed != ERROR_SUCCESS ? asHresult(committed) : result;
}

HRESULT unregisterServer() {
    try {
        for (const CoclassDesc& coclass : coclasses()) unregisterClass(coclass);
        unregisterTypeLibrary();
        return S_OK;
    } catch (const RegistryFailure& failure) {
        return asHresult(failure.code);
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace kelocom
