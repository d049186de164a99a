// svcctl query|start|stop|config|disable|enable <name>: the stand-in service
// manager's command for people and tests.
#include "platform/svcctl/svcctl.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kUsage = "Usage: svcctl query|start|stop|config|disable|enable <name>\n";

// What is wrong, in one line, then the usage.
int refused(const std::string& reason)
{
    std::fprintf(stderr, "svcctl: %s\n%s", reason.c_str(), kUsage);
    return 2;
}

int failed()
{
    uint32_t code = SvcGetLastError();
    std::fprintf(stderr, "%u: %s\n", code, SvcErrorText(code).c_str());
    return 1;
}

const char* startName(uint32_t start)
{
    switch (start) {
    case SERVICE_AUTO_START: return "AUTO_START";
    case SERVICE_DEMAND_START: return "DEMAND_START";
    case SERVICE_DISABLED: return "DISABLED";
    default: return "UNKNOWN";
    }
}

void printConfig(const char* name, const SERVICE_CONFIG& c)
{
    std::printf("%s\n", name);
    std::printf("DisplayName: %s\n", c.displayName.c_str());
    std::printf("ImagePath: %s\n", c.imagePath.c_str());
    std::printf("Start: %u %s\n", c.startType, startName(c.startType));
    std::printf("Type: 0x%x\n", c.serviceType);
    std::printf("ObjectName: %s\n", c.objectName.c_str());
    std::printf("Description: %s\n", c.description.c_str());
    std::printf("FailureResetPeriod: %u\n", c.failureActions.dwResetPeriod);
    for (const SC_ACTION& a : c.failureActions.actions)
        std::printf("FailureAction: %s %u\n", a.Type == SC_ACTION_RESTART ? "RESTART" : "NONE", a.Delay);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc > 1 && argv[1][0] == '-')
        return refused(std::string("unknown option ") + argv[1]);
    if (argc != 3)
        return refused("it takes a command and a service name");
    std::string command = argv[1];
    const char* name = argv[2];
    uint32_t access = SERVICE_QUERY_STATUS;
    if (command == "start")
        access = SERVICE_START;
    else if (command == "stop")
        access = SERVICE_STOP;
    else if (command == "disable" || command == "enable")
        access = SERVICE_CHANGE_CONFIG;
    else if (command != "query" && command != "config")
        return refused("unknown command " + command);

    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr)
        return failed();
    SC_HANDLE service = OpenService(manager, name, access);
    if (service == nullptr)
        return failed();
    bool ok = true;
    if (command == "query") {
        SERVICE_STATUS status;
        ok = QueryServiceStatus(service, &status);
        if (ok) {
            const char* state = status.dwCurrentState == SERVICE_RUNNING         ? "RUNNING"
                                : status.dwCurrentState == SERVICE_START_PENDING ? "START_PENDING"
                                : status.dwCurrentState == SERVICE_STOP_PENDING  ? "STOP_PENDING"
                                                                                 : "STOPPED";
            std::printf("%s %s\n", name, state);
        }
    } else if (command == "start") {
        ok = StartService(service);
    } else if (command == "stop") {
        SERVICE_STATUS status;
        ok = ControlService(service, SERVICE_CONTROL_STOP, &status);
    } else if (command == "config") {
        SERVICE_CONFIG config;
        ok = QueryServiceConfig(service, &config);
        if (ok)
            printConfig(name, config);
    } else {
        // enable gives on-demand start: automatic start is only recorded here.
        ok = ChangeServiceStartType(service, command == "disable" ? SERVICE_DISABLED : SERVICE_DEMAND_START);
    }
    if (!ok)
        return failed();
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return 0;
}
