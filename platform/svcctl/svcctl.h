#ifndef PLATFORM_SVCCTL_SVCCTL_H
#define PLATFORM_SVCCTL_SVCCTL_H

/* A small service manager of our own: the calls the desktop tools and the
 * agent make on a service control manager, and no more.
 *
 * Records live in the registry layer (winreg.h) under
 * HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\<name>. A started
 * service runs under the supervisor program "svcsupervise", which holds the
 * socket "<run folder>/<name>.sock" (run folder "$KELO_SYSCONF/run", default
 * "/etc/kelo/run") for status and stop requests, hands the service a control
 * socket named in PLAT_SVC_FD, and restarts a service that ends without
 * having reported stopped, after the record's failure-action delays.
 *
 * What it does not do: reach another host's manager (1722), switch accounts
 * (services run as whoever started them; ObjectName is only recorded), start
 * automatic services at boot (Start is only recorded).
 *
 * Every call that fails returns 0/null/false and leaves its code for
 * SvcGetLastError(). */

#include <cstdint>
#include <string>
#include <vector>

struct SvcHandle;
typedef SvcHandle* SC_HANDLE;
typedef SvcHandle* SERVICE_STATUS_HANDLE;

#define SC_MANAGER_CONNECT 0x0001u
#define SC_MANAGER_CREATE_SERVICE 0x0002u
#define SC_MANAGER_ALL_ACCESS 0xF003Fu
#define SERVICE_QUERY_STATUS 0x0004u
#define SERVICE_START 0x0010u
#define SERVICE_STOP 0x0020u
#define SERVICE_CHANGE_CONFIG 0x0002u
#define SERVICE_ALL_ACCESS 0xF01FFu
#define SVC_DELETE 0x10000u

#define SERVICE_WIN32_OWN_PROCESS 0x10u
#define SERVICE_AUTO_START 2u
#define SERVICE_DEMAND_START 3u
#define SERVICE_DISABLED 4u

#define SERVICE_STOPPED 1u
#define SERVICE_START_PENDING 2u
#define SERVICE_STOP_PENDING 3u
#define SERVICE_RUNNING 4u

#define SERVICE_CONTROL_STOP 1u
#define SERVICE_CONTROL_INTERROGATE 4u
#define SERVICE_ACCEPT_STOP 1u

#define SC_ACTION_NONE 0u
#define SC_ACTION_RESTART 1u

#define SVC_ERROR_ACCESS_DENIED 5u
#define SVC_ERROR_INVALID_PARAMETER 87u
#define SVC_ERROR_SERVICE_ALREADY_RUNNING 1056u
#define SVC_ERROR_SERVICE_DISABLED 1058u
#define SVC_ERROR_SERVICE_DOES_NOT_EXIST 1060u
#define SVC_ERROR_SERVICE_NOT_ACTIVE 1062u
#define SVC_ERROR_FAILED_SERVICE_CONTROLLER_CONNECT 1063u
#define SVC_ERROR_SERVICE_EXISTS 1073u
#define SVC_ERROR_SERVICE_REQUEST_TIMEOUT 1053u
#define SVC_ERROR_RPC_S_SERVER_UNAVAILABLE 1722u

struct SERVICE_STATUS {
    uint32_t dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    uint32_t dwCurrentState = SERVICE_STOPPED;
    uint32_t dwControlsAccepted = 0;
    uint32_t dwWin32ExitCode = 0;
    uint32_t dwServiceSpecificExitCode = 0;
    uint32_t dwCheckPoint = 0;
    uint32_t dwWaitHint = 0;
};

struct SC_ACTION {
    uint32_t Type;   // SC_ACTION_NONE or SC_ACTION_RESTART
    uint32_t Delay;  // milliseconds
};

struct SERVICE_FAILURE_ACTIONS {
    uint32_t dwResetPeriod = 0;  // seconds
    std::vector<SC_ACTION> actions;
};

struct SERVICE_CONFIG {
    std::string displayName;
    std::string imagePath;
    uint32_t startType = SERVICE_DEMAND_START;
    uint32_t serviceType = SERVICE_WIN32_OWN_PROCESS;
    std::string objectName;
    std::string description;
    SERVICE_FAILURE_ACTIONS failureActions;
};

uint32_t SvcGetLastError();
void SvcSetLastError(uint32_t code);
/* The system text of a code ("" when there is none). */
std::string SvcErrorText(uint32_t code);

/* machine null, "" or this host's name (or a loopback address) opens this
 * host's manager; anything else fails with 1722. */
SC_HANDLE OpenSCManager(const char* machine, const char* database, uint32_t access);
SC_HANDLE OpenService(SC_HANDLE manager, const char* name, uint32_t access);
SC_HANDLE CreateService(SC_HANDLE manager, const char* name, const char* displayName,
                        uint32_t access, uint32_t serviceType, uint32_t startType,
                        const char* imagePath, const char* objectName);
bool DeleteService(SC_HANDLE service);
bool CloseServiceHandle(SC_HANDLE handle);

bool StartService(SC_HANDLE service);
/* Only SERVICE_CONTROL_STOP and SERVICE_CONTROL_INTERROGATE. */
bool ControlService(SC_HANDLE service, uint32_t control, SERVICE_STATUS* status);
bool QueryServiceStatus(SC_HANDLE service, SERVICE_STATUS* status);

bool QueryServiceConfig(SC_HANDLE service, SERVICE_CONFIG* config);
bool ChangeServiceStartType(SC_HANDLE service, uint32_t startType);
bool ChangeServiceDescription(SC_HANDLE service, const char* description);
bool ChangeServiceFailureActions(SC_HANDLE service, const SERVICE_FAILURE_ACTIONS& actions);

/* The service side. */
typedef void (*LPSERVICE_MAIN_FUNCTION)(uint32_t argc, char** argv);
typedef void (*LPHANDLER_FUNCTION)(uint32_t control);

struct SERVICE_TABLE_ENTRY {
    const char* lpServiceName;
    LPSERVICE_MAIN_FUNCTION lpServiceProc;
};

/* Runs the first entry's main on its own thread and relays controls to its
 * handler; returns when the main has returned. Fails with 1063 when the
 * process was not started by the manager (no PLAT_SVC_FD). */
bool StartServiceCtrlDispatcher(const SERVICE_TABLE_ENTRY* table);
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandler(const char* name, LPHANDLER_FUNCTION handler);
bool SetServiceStatus(SERVICE_STATUS_HANDLE handle, const SERVICE_STATUS* status);

#endif
