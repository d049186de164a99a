#include "solo/wingui/service/ServiceModule.h"

#include "solo/wingui/service/ServiceLog.h"
#include "solo/wingui/service/ServiceNames.h"
#include "solo/wingui/service/StopSequence.h"

#include "platform/winreg/winreg.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace keloservice {

namespace {

const size_t kValueSize = 260;

bool readString(HKEY key, const char* name, std::string* value)
{
    char buffer[kValueSize] = {};
    uint32_t size = sizeof(buffer);
    uint32_t type = 0;
    if (RegQueryValueEx(key, name, &type, reinterpret_cast<uint8_t*>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    buffer[kValueSize - 1] = '\0';
    *value = buffer;
    return true;
}

void makeFolders(const std::string& path)
{
    for (size_t pos = 1; pos <= path.size(); ++pos)
        if (pos == path.size() || path[pos] == '/')
            ::mkdir(path.substr(0, pos).c_str(), 0755);
}

std::string folderSetting(const char* variable, const std::string& fallback)
{
    const char* value = std::getenv(variable);
    std::string folder = value && *value ? value : fallback;
    ::setenv(variable, folder.c_str(), 1);
    makeFolders(folder);
    return folder;
}

}  // namespace

ServiceModule& ServiceModule::instance()
{
    static ServiceModule* module = new ServiceModule();
    return *module;
}

void ServiceModule::report(uint32_t state)
{
    status_.dwCurrentState = state;
    status_.dwControlsAccepted = SERVICE_ACCEPT_STOP;
    if (statusHandle_ != nullptr)
        SetServiceStatus(statusHandle_, &status_);
}

void ServiceModule::prepareEnvironment()
{
    ::setenv("KELO_HOME", home.c_str(), 1);
    // Without a stack folder there is none to lay out (its folders would
    // land at the file system's root): the agent then says what is missing.
    if (home.empty())
        return;
    // The stack folder's programs and the console's scripts come first.
    if (const char* path = std::getenv("PATH"))
        ::setenv("PATH", (home + "/bin:" + home + "/gui/1.2/tomcat/bin:" + path).c_str(), 1);
    folderSetting("KeloWorkDir", home + "/work");
    folderSetting("KeloLogsDir", home + "/logs");
}

void ServiceModule::setNormalShutdown(uint32_t value)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, kAppIdValueKey, &key) != ERROR_SUCCESS)
        return;
    RegSetValueEx(key, "NormalShutdown", REG_DWORD, reinterpret_cast<const uint8_t*>(&value), sizeof(value));
    RegCloseKey(key);
}

int ServiceModule::startAsService()
{
    ServiceLog& log = serviceLog();
    HKEY appId = nullptr;
    int32_t rc = RegOpenKeyEx(HKEY_CLASSES_ROOT, kAppIdKey, &appId);
    if (rc != ERROR_SUCCESS) {
        log.logMessage("Could not open AppID in registry");
        return rc;
    }
    HKEY key = nullptr;
    rc = RegOpenKeyEx(appId, kAppId, &key);
    RegCloseKey(appId);
    if (rc != ERROR_SUCCESS) {
        log.logMessage("Could not open %s in registry", kAppId);
        return rc;
    }
    std::string parameters, localService;
    if (readString(key, "ServiceParameters", &parameters))
        home = parameters;
    bool hasLocalService = readString(key, "LocalService", &localService);
    log.setHome(home);

    prepareEnvironment();
    library.setHome(home);
    library.load();

    log.setServiceMode(false);
    if (!hasLocalService) {
        log.logMessage("Voralis Solo service didn't start due to missing HKCR/AppID key.");
    } else {
        log.setServiceMode(true);
        uint32_t normal = 1;
        uint32_t size = sizeof(normal);
        uint32_t type = 0;
        if (RegQueryValueEx(key, "NormalShutdown", &type, reinterpret_cast<uint8_t*>(&normal), &size) !=
                ERROR_SUCCESS ||
            type != REG_DWORD)
            normal = 1;  // missing counts as clean
        setNormalShutdown(0);
        if (normal == 0) {
            runStopSequence(library, home);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        }
        SERVICE_TABLE_ENTRY table[] = {{kServiceName, &ServiceModule::serviceMain}, {nullptr, nullptr}};
        if (!StartServiceCtrlDispatcher(table))
            log.setServiceMode(false);
    }
    RegCloseKey(key);

    setNormalShutdown(1);
    // Unloading under a thread that is still inside the library would pull
    // its code away; an abandoned agent keeps the library to the end.
    bool agentEnded;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        agentEnded = agentDone_ || !agentRecorded_;
    }
    if (agentEnded)
        library.unload();
    return static_cast<int>(status_.dwWin32ExitCode);
}

void ServiceModule::serviceMain(uint32_t, char**)
{
    ServiceModule& self = instance();
    self.status_.dwCurrentState = SERVICE_START_PENDING;
    self.statusHandle_ = RegisterServiceCtrlHandler(kServiceName, &ServiceModule::controlHandler);
    if (self.statusHandle_ == nullptr) {
        serviceLog().logMessage("Service control handler not installed. Can not start service.");
        return;
    }
    self.status_.dwWin32ExitCode = 0;
    self.status_.dwCheckPoint = 0;
    self.status_.dwWaitHint = 0;
    self.report(SERVICE_START_PENDING);
    self.run();
    self.report(SERVICE_STOPPED);
}

void ServiceModule::run()
{
    report(SERVICE_RUNNING);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        agentRecorded_ = true;
        agentDone_ = false;
    }
    std::thread([this] {
        library.startKelo(0, nullptr);
        std::lock_guard<std::mutex> lock(mutex_);
        agentDone_ = true;
        changed_.notify_all();
    }).detach();

    // The watcher: when the agent ends by itself, the service stops itself.
    std::thread([this] {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return agentDone_; });
            agentRecorded_ = false;
        }
        SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
        if (manager == nullptr)
            return;
        if (SC_HANDLE service = OpenService(manager, kServiceName, SERVICE_STOP)) {
            SERVICE_STATUS status;
            ControlService(service, SERVICE_CONTROL_STOP, &status);
            CloseServiceHandle(service);
        }
        CloseServiceHandle(manager);
    }).detach();

    // The message loop: wait for the quit the stop control posts.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return quit_; });
}

void ServiceModule::controlHandler(uint32_t control)
{
    if (control == SERVICE_CONTROL_STOP)
        instance().stop();
}

void ServiceModule::stop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (agentRecorded_) {
        auto stopperDone = std::make_shared<bool>(false);
        std::thread([this, stopperDone] {
            library.startKelo(1, nullptr);
            std::lock_guard<std::mutex> guard(mutex_);
            *stopperDone = true;
            changed_.notify_all();
        }).detach();
        changed_.wait_for(lock, std::chrono::milliseconds(10000), [&] { return *stopperDone; });
        changed_.wait_for(lock, std::chrono::milliseconds(60000), [this] { return agentDone_; });
        agentRecorded_ = false;
    }
    lock.unlock();
    report(SERVICE_STOP_PENDING);
    lock.lock();
    quit_ = true;
    changed_.notify_all();
}

}  // namespace keloservice
