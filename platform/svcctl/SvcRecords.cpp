/*
 * Reads service records from the registry, one key per service below kServicesKey. A missing
 * record is an error, but a missing or wrongly typed value inside one is not: it falls back to an
 * empty text or a default number, so a sparse record still loads.
 */
#include "platform/svcctl/SvcInternal.h"

#include "platform/winreg/winreg.h"

namespace svc {

namespace {

std::string readString(HKEY key, const char* name)
{
    char buffer[4096];
    uint32_t size = sizeof(buffer);
    uint32_t type = 0;
    if (RegQueryValueEx(key, name, &type, reinterpret_cast<uint8_t*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ || size == 0)
        return "";
    // The query left the stored byte count in size. Writing the last byte guarantees a terminated
    // string even if the stored data has none: "abc" with its terminator has size 4, so buffer[3]
    // is set.
    buffer[size - 1] = '\0';
    return buffer;
}

uint32_t readNumber(HKEY key, const char* name, uint32_t fallback)
{
    uint32_t value = 0;
    uint32_t size = sizeof(value);
    uint32_t type = 0;
    if (RegQueryValueEx(key, name, &type, reinterpret_cast<uint8_t*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return fallback;
    return value;
}

}  // namespace

bool recordExists(const std::string& name)
{
    HKEY key = nullptr;
    // The name becomes one part of a key path, so a separator in it could reach a key nested below
    // another service's.
    if (name.empty() || name.find_first_of("\\/") != std::string::npos ||
        RegOpenKeyEx(HKEY_LOCAL_MACHINE, serviceKey(name).c_str(), &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool readRecord(const std::string& name, SERVICE_CONFIG* config)
{
    HKEY key = nullptr;
    if (!recordExists(name) || RegOpenKeyEx(HKEY_LOCAL_MACHINE, serviceKey(name).c_str(), &key) != ERROR_SUCCESS) {
        SvcSetLastError(SVC_ERROR_SERVICE_DOES_NOT_EXIST);
        return false;
    }
    config->displayName = readString(key, "DisplayName");
    config->imagePath = readString(key, "ImagePath");
    config->startType = readNumber(key, "Start", SERVICE_DEMAND_START);
    config->serviceType = readNumber(key, "Type", SERVICE_WIN32_OWN_PROCESS);
    config->objectName = readString(key, "ObjectName");
    config->description = readString(key, "Description");
    config->failureActions.dwResetPeriod = readNumber(key, "FailureResetPeriod", 0);
    // The caller may pass a config that was filled before; without this the actions would pile up.
    config->failureActions.actions.clear();
    uint32_t count = readNumber(key, "FailureActionCount", 0);
    // The cap of 64 bounds the loop whatever count the record holds. A count of 2 reads
    // FailureAction0Type and FailureAction0Delay, then the same pair for 1.
    for (uint32_t i = 0; i < count && i < 64; ++i) {
        std::string prefix = "FailureAction" + std::to_string(i);
        config->failureActions.actions.push_back(
            {readNumber(key, (prefix + "Type").c_str(), SC_ACTION_NONE), readNumber(key, (prefix + "Delay").c_str(), 0)});
    }
    RegCloseKey(key);
    return true;
}

}  // namespace svc
