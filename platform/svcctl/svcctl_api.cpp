// The manager's calls: records in the registry layer, running through the
// supervisor program.
#include "platform/svcctl/SvcInternal.h"

#include "platform/winreg/winreg.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <thread>

namespace {

bool fail(uint32_t code)
{
    SvcSetLastError(code);
    return false;
}

std::string hostName()
{
    char name[HOST_NAME_MAX + 1] = {};
    ::gethostname(name, sizeof(name) - 1);
    return name;
}

bool isThisHost(const char* machine)
{
    if (machine == nullptr)
        return true;
    std::string m = machine;
    while (!m.empty() && m[0] == '\\')
        m.erase(0, 1);
    if (m.empty() || m == "." || m == "127.0.0.1" || m == "::1" || strcasecmp(m.c_str(), "localhost") == 0)
        return true;
    std::string self = hostName();
    if (strcasecmp(m.c_str(), self.c_str()) == 0)
        return true;
    // The short name of this host also names it.
    std::string shortSelf = self.substr(0, self.find('.'));
    return strcasecmp(m.c_str(), shortSelf.c_str()) == 0;
}

// The nearest existing folder at or above the records' folder decides
// whether the caller may write records.
bool recordsWritable(const std::string& name)
{
    std::string folder = RegKeyFolder(HKEY_LOCAL_MACHINE) + "/SYSTEM/CurrentControlSet/Services";
    if (!name.empty())
        folder += "/" + name;
    struct stat st;
    while (!folder.empty() && ::stat(folder.c_str(), &st) != 0)
        folder = folder.substr(0, folder.find_last_of('/'));
    return svc::mayWrite(folder.empty() ? "/" : folder);
}

bool makeFolders(const std::string& path)
{
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string part = path.substr(0, pos);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}

std::string supervisorProgram()
{
    const char* env = std::getenv("PLAT_SVCSUPERVISE");
    if (env && *env)
        return env;
    char self[PATH_MAX] = {};
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n > 0) {
        std::string beside = std::string(self, static_cast<size_t>(n));
        beside = beside.substr(0, beside.find_last_of('/')) + "/svcsupervise";
        if (::access(beside.c_str(), X_OK) == 0)
            return beside;
    }
    return SVC_SUPERVISE_BUILD_PATH;
}

// Double fork so the supervisor belongs to no caller and outlives it. The
// supervisor writes one byte to the pipe once it listens; the pipe closing
// without it means the supervisor failed to start.
bool spawnSupervisor(const std::string& name)
{
    std::string program = supervisorProgram();
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return false;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return false;
    }
    if (child == 0) {
        ::setsid();
        pid_t grandChild = ::fork();
        if (grandChild != 0)
            ::_exit(grandChild < 0 ? 1 : 0);
        ::fcntl(ready[1], F_SETFD, 0);
        std::string fd = std::to_string(ready[1]);
        execl(program.c_str(), program.c_str(), name.c_str(), fd.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(ready[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    bool listening = false;
    pollfd p{ready[0], POLLIN, 0};
    if (::poll(&p, 1, 30000) > 0) {
        char byte = 0;
        listening = ::read(ready[0], &byte, 1) == 1;
    }
    ::close(ready[0]);
    return listening;
}

bool setRecordValue(const std::string& name, const char* value, uint32_t type, const void* data, uint32_t size)
{
    HKEY key = nullptr;
    int32_t rc = RegOpenKeyEx(HKEY_LOCAL_MACHINE, svc::serviceKey(name).c_str(), &key);
    if (rc == ERROR_SUCCESS) {
        rc = RegSetValueEx(key, value, type, static_cast<const uint8_t*>(data), size);
        RegCloseKey(key);
    }
    if (rc != ERROR_SUCCESS)
        return fail(rc == ERROR_FILE_NOT_FOUND ? SVC_ERROR_SERVICE_DOES_NOT_EXIST : static_cast<uint32_t>(rc));
    return true;
}

bool setString(const std::string& name, const char* value, const char* text)
{
    std::string s = text ? text : "";
    return setRecordValue(name, value, REG_SZ, s.c_str(), static_cast<uint32_t>(s.size() + 1));
}

bool setNumber(const std::string& name, const char* value, uint32_t number)
{
    return setRecordValue(name, value, REG_DWORD, &number, sizeof(number));
}

bool isService(SC_HANDLE h) { return h != nullptr && !h->manager; }

bool needsWrite(uint32_t access, uint32_t writeBits) { return (access & writeBits) != 0; }

}  // namespace

SC_HANDLE OpenSCManager(const char* machine, const char*, uint32_t access)
{
    if (!isThisHost(machine)) {
        fail(SVC_ERROR_RPC_S_SERVER_UNAVAILABLE);
        return nullptr;
    }
    if (needsWrite(access, SC_MANAGER_CREATE_SERVICE) && !recordsWritable("")) {
        fail(SVC_ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return new SvcHandle{true, "", access};
}

SC_HANDLE OpenService(SC_HANDLE manager, const char* name, uint32_t access)
{
    if (manager == nullptr || !manager->manager || name == nullptr) {
        fail(SVC_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!svc::recordExists(name)) {
        fail(SVC_ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    if (needsWrite(access, SVC_DELETE | SERVICE_CHANGE_CONFIG) && !recordsWritable(name)) {
        fail(SVC_ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return new SvcHandle{false, name, access};
}

SC_HANDLE CreateService(SC_HANDLE manager, const char* name, const char* displayName, uint32_t access,
                        uint32_t serviceType, uint32_t startType, const char* imagePath, const char* objectName)
{
    if (manager == nullptr || !manager->manager || name == nullptr || *name == '\0' ||
        std::strpbrk(name, "\\/") != nullptr || imagePath == nullptr) {
        fail(SVC_ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!recordsWritable(name)) {
        fail(SVC_ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (svc::recordExists(name)) {
        fail(SVC_ERROR_SERVICE_EXISTS);
        return nullptr;
    }
    HKEY key = nullptr;
    int32_t rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, svc::serviceKey(name).c_str(), &key, nullptr);
    if (rc != ERROR_SUCCESS) {
        fail(static_cast<uint32_t>(rc));
        return nullptr;
    }
    RegCloseKey(key);
    std::string n = name;
    bool ok = setString(n, "DisplayName", displayName ? displayName : name) && setString(n, "ImagePath", imagePath) &&
              setNumber(n, "Start", startType) && setNumber(n, "Type", serviceType) &&
              setString(n, "ObjectName", objectName ? objectName : "LocalSystem");
    if (!ok) {
        uint32_t code = SvcGetLastError();
        RegDeleteTree(HKEY_LOCAL_MACHINE, svc::serviceKey(n).c_str());
        fail(code);
        return nullptr;
    }
    return new SvcHandle{false, n, access};
}

bool DeleteService(SC_HANDLE service)
{
    if (!isService(service))
        return fail(SVC_ERROR_INVALID_PARAMETER);
    if (!recordsWritable(service->name))
        return fail(SVC_ERROR_ACCESS_DENIED);
    int32_t rc = RegDeleteTree(HKEY_LOCAL_MACHINE, svc::serviceKey(service->name).c_str());
    if (rc == ERROR_FILE_NOT_FOUND)
        return fail(SVC_ERROR_SERVICE_DOES_NOT_EXIST);
    if (rc != ERROR_SUCCESS)
        return fail(static_cast<uint32_t>(rc));
    return true;
}

bool CloseServiceHandle(SC_HANDLE handle)
{
    if (handle == nullptr)
        return fail(SVC_ERROR_INVALID_PARAMETER);
    delete handle;
    return true;
}

bool QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status)
{
    if (!isService(service) || status == nullptr)
        return fail(SVC_ERROR_INVALID_PARAMETER);
    *status = SERVICE_STATUS{};
    std::string answer;
    if (svc::askSupervisor(service->name, "status", &answer))
        status->dwCurrentState = svc::stateFromName(answer);
    if (status->dwCurrentState == SERVICE_RUNNING)
        status->dwControlsAccepted = SERVICE_ACCEPT_STOP;
    return true;
}

bool StartService(SC_HANDLE service)
{
    if (!isService(service))
        return fail(SVC_ERROR_INVALID_PARAMETER);
    SERVICE_CONFIG config;
    if (!svc::readRecord(service->name, &config))
        return false;
    if (config.startType == SERVICE_DISABLED)
        return fail(SVC_ERROR_SERVICE_DISABLED);
    std::string run = svc::runFolder();
    makeFolders(run);
    if (!svc::mayWrite(run))
        return fail(SVC_ERROR_ACCESS_DENIED);
    std::string answer;
    if (svc::askSupervisor(service->name, "status", &answer)) {
        if (svc::stateFromName(answer) != SERVICE_STOPPED)
            return fail(SVC_ERROR_SERVICE_ALREADY_RUNNING);
        // The service has stopped and its supervisor is ending: let it go first.
        for (int i = 0; i < 600 && svc::askSupervisor(service->name, "status", &answer); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Started means the supervisor listens; the service reports running later.
    if (!spawnSupervisor(service->name))
        return fail(SVC_ERROR_SERVICE_REQUEST_TIMEOUT);
    return true;
}

bool ControlService(SC_HANDLE service, uint32_t control, SERVICE_STATUS* status)
{
    if (!isService(service) || (control != SERVICE_CONTROL_STOP && control != SERVICE_CONTROL_INTERROGATE))
        return fail(SVC_ERROR_INVALID_PARAMETER);
    if (control == SERVICE_CONTROL_STOP && !svc::mayWrite(svc::runFolder()))
        return fail(SVC_ERROR_ACCESS_DENIED);
    std::string answer;
    if (!svc::askSupervisor(service->name, control == SERVICE_CONTROL_STOP ? "stop" : "status", &answer) ||
        svc::stateFromName(answer) == SERVICE_STOPPED)
        return fail(SVC_ERROR_SERVICE_NOT_ACTIVE);
    if (status != nullptr) {
        *status = SERVICE_STATUS{};
        status->dwCurrentState = svc::stateFromName(answer);
    }
    return true;
}

bool QueryServiceConfig(SC_HANDLE service, SERVICE_CONFIG* config)
{
    if (!isService(service) || config == nullptr)
        return fail(SVC_ERROR_INVALID_PARAMETER);
    return svc::readRecord(service->name, config);
}

bool ChangeServiceStartType(SC_HANDLE service, uint32_t startType)
{
    if (!isService(service) || startType < SERVICE_AUTO_START || startType > SERVICE_DISABLED)
        return fail(SVC_ERROR_INVALID_PARAMETER);
    if (!recordsWritable(service->name))
        return fail(SVC_ERROR_ACCESS_DENIED);
    return setNumber(service->name, "Start", startType);
}

bool ChangeServiceDescription(SC_HANDLE service, const char* description)
{
    if (!isService(service))
        return fail(SVC_ERROR_INVALID_PARAMETER);
    if (!recordsWritable(service->name))
        return fail(SVC_ERROR_ACCESS_DENIED);
    return setString(service->name, "Description", description);
}

bool ChangeServiceFailureActions(SC_HANDLE service, const SERVICE_FAILURE_ACTIONS& actions)
{
    if (!isService(service))
        return fail(SVC_ERROR_INVALID_PARAMETER);
    if (!recordsWritable(service->name))
        return fail(SVC_ERROR_ACCESS_DENIED);
    const std::string& n = service->name;
    if (!setNumber(n, "FailureResetPeriod", actions.dwResetPeriod) ||
        !setNumber(n, "FailureActionCount", static_cast<uint32_t>(actions.actions.size())))
        return false;
    for (size_t i = 0; i < actions.actions.size(); ++i) {
        std::string prefix = "FailureAction" + std::to_string(i);
        if (!setNumber(n, (prefix + "Type").c_str(), actions.actions[i].Type) ||
            !setNumber(n, (prefix + "Delay").c_str(), actions.actions[i].Delay))
            return false;
    }
    return true;
}
