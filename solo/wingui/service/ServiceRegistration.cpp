#include "solo/wingui/service/ServiceRegistration.h"

#include "solo/wingui/service/ServiceLog.h"
#include "solo/wingui/service/ServiceNames.h"
#include "solo/wingui/service/UserMessage.h"

#include "platform/svcctl/svcctl.h"
#include "platform/winreg/winreg.h"

#include <unistd.h>

#include <climits>
#include <cstring>

namespace keloservice {

namespace {

int32_t setString(HKEY key, const char* name, const std::string& value)
{
    return RegSetValueEx(key, name, REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                         static_cast<uint32_t>(value.size() + 1));
}

}  // namespace

std::string programPath()
{
    char self[PATH_MAX] = {};
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    return n > 0 ? std::string(self, static_cast<size_t>(n)) : "";
}

void ServiceRegistration::report(const std::string& text)
{
    if (silent_)
        serviceLog().logMessage("%s", text.c_str());
    else
        showMessage(kServiceName, text);
}

// Mend: a manager that cannot be opened used to make the service count as
// installed, so that register without rights reported success while no
// service existed. Install now asks with CountsNotInstalled and fails
// visibly; uninstall keeps the old rule.
bool ServiceRegistration::isInstalled(ManagerUnreachable rule)
{
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr)
        return rule == ManagerUnreachable::CountsInstalled;
    SC_HANDLE service = OpenService(manager, kServiceName, SERVICE_QUERY_STATUS);
    bool installed = service != nullptr;
    if (service)
        CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return installed;
}

bool ServiceRegistration::install()
{
    if (isInstalled(ManagerUnreachable::CountsNotInstalled))
        return true;
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) {
        lastError_ = SvcGetLastError();
        report(std::string("Couldn't open service manager, ") + systemText(lastError_));
        return false;
    }
    // The program is started directly (no shell), so its path needs no quotes.
    SC_HANDLE service = CreateService(manager, kServiceName, kDisplayName, SERVICE_ALL_ACCESS,
                                      SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, programPath().c_str(),
                                      "LocalSystem");
    if (service == nullptr) {
        lastError_ = SvcGetLastError();
        CloseServiceHandle(manager);
        report(std::string("Couldn't create service, ") + systemText(lastError_));
        return false;
    }
    ChangeServiceDescription(service, kDescription);
    SERVICE_FAILURE_ACTIONS actions;
    actions.dwResetPeriod = 5;
    actions.actions = {{SC_ACTION_RESTART, 5000}, {SC_ACTION_RESTART, 60000}, {SC_ACTION_RESTART, 300000},
                       {SC_ACTION_NONE, 0}};
    ChangeServiceFailureActions(service, actions);
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return true;
}

bool ServiceRegistration::uninstall()
{
    if (!isInstalled(ManagerUnreachable::CountsInstalled))
        return true;
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager == nullptr) {
        lastError_ = SvcGetLastError();
        report(std::string("Couldn't open service manager, ") + systemText(lastError_));
        return false;
    }
    SC_HANDLE service = OpenService(manager, kServiceName, SERVICE_STOP | SVC_DELETE);
    if (service == nullptr) {
        lastError_ = SvcGetLastError();
        CloseServiceHandle(manager);
        report(std::string("Couldn't open service, ") + kServiceName + ", " + systemText(lastError_));
        return false;
    }
    SERVICE_STATUS status;
    ControlService(service, SERVICE_CONTROL_STOP, &status);  // not awaited
    bool deleted = DeleteService(service);
    if (!deleted) {
        lastError_ = SvcGetLastError();
        report(std::string("Service could not be deleted, ") + kServiceName + ", " + systemText(lastError_));
    }
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return deleted;
}

bool ServiceRegistration::writeAppIdKeys()
{
    HKEY key = nullptr;
    int32_t rc = RegCreateKeyEx(HKEY_CLASSES_ROOT, kAppIdValueKey, &key, nullptr);
    if (rc == ERROR_SUCCESS) {
        rc = setString(key, nullptr, kAppName);
        RegCloseKey(key);
    }
    if (rc == ERROR_SUCCESS)
        rc = RegCreateKeyEx(HKEY_CLASSES_ROOT, kProgramKey, &key, nullptr);
    if (rc == ERROR_SUCCESS) {
        rc = setString(key, "AppID", kAppId);
        RegCloseKey(key);
    }
    if (rc != ERROR_SUCCESS)
        lastError_ = static_cast<uint32_t>(rc);
    return rc == ERROR_SUCCESS;
}

int ServiceRegistration::registerServer()
{
    uninstall();
    if (!writeAppIdKeys())
        return -1;
    HKEY appId = nullptr;
    HKEY key = nullptr;
    int32_t rc = RegOpenKeyEx(HKEY_CLASSES_ROOT, kAppIdKey, &appId);
    if (rc == ERROR_SUCCESS) {
        rc = RegOpenKeyEx(appId, kAppId, &key);
        RegCloseKey(appId);
    }
    if (rc != ERROR_SUCCESS) {
        lastError_ = static_cast<uint32_t>(rc);
        return -1;
    }
    RegDeleteValue(key, "LocalService");
    rc = setString(key, "LocalService", kAppName);
    if (rc == ERROR_SUCCESS)
        rc = setString(key, "ServiceParameters", home_);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) {
        lastError_ = static_cast<uint32_t>(rc);
        return -1;
    }
    // Mend: an install that fails makes register fail (see isInstalled).
    return install() ? 0 : -1;
}

int ServiceRegistration::unregisterServer()
{
    RegDeleteTree(HKEY_CLASSES_ROOT, kAppIdValueKey);
    RegDeleteTree(HKEY_CLASSES_ROOT, kProgramKey);
    return uninstall() ? 0 : -1;
}

}  // namespace keloservice
