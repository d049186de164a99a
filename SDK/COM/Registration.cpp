#include "Registration.h"

#include "TypeLibrary.h"
#include "winreg.h"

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

std::string versionKey() {
    const LibraryDesc& library = typeLibrary();
    return "TypeLib\\" + GuidToString(library.libid) + "\\" + std::to_string(library.majorVersion) + "." +
           std::to_string(library.minorVersion);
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
}

void unregisterTypeLibrary() {
    removeKey("TypeLib\\" + GuidToString(typeLibrary().libid));
    // The TypeLib key goes too once no library is left in it.
    HKEY typeLibs = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "TypeLib", &typeLibs) != ERROR_SUCCESS) return;
    char name[64];
    uint32_t size = sizeof name;
    int32_t rc = RegEnumKeyEx(typeLibs, 0, name, &size);
    RegCloseKey(typeLibs);
    if (rc == ERROR_NO_MORE_ITEMS) removeKey("TypeLib");
}

HRESULT asHresult(int32_t code) { return HRESULT_FROM_WIN32(static_cast<uint32_t>(code)); }

}  // namespace

HRESULT registerServer(const std::string& modulePath) {
    try {
        const std::string libid = GuidToString(typeLibrary().libid);
        for (const CoclassDesc& coclass : coclasses()) registerClass(coclass, modulePath, libid);
        registerTypeLibrary(modulePath);
        return S_OK;
    } catch (const RegistryFailure& failure) {
        return asHresult(failure.code);
    } catch (...) {
        return E_FAIL;
    }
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
