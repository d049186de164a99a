#include "solo/agent/processes/ServiceStart.h"

#include "platform/svcctl/svcctl.h"

#include <chrono>
#include <thread>

namespace {

// A service that stays start-pending longer than this is given up on.
const int kStartPendingLimitSeconds = 600;

}  // namespace

bool startWindowsService(int32_t wait, bool* failed, bool* alreadyRunning)
{
    *failed = false;
    *alreadyRunning = false;
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (manager == nullptr)
        return false;
    SC_HANDLE service = OpenService(manager, "keloservice.4.0.0", SERVICE_START | SERVICE_QUERY_STATUS);
    if (service == nullptr) {
        CloseServiceHandle(manager);
        return false;
    }
    bool result = false;
    bool started = StartService(service);
    if (!started && SvcGetLastError() == SVC_ERROR_SERVICE_ALREADY_RUNNING) {
        *alreadyRunning = true;
        wait = 0;
        started = true;
    }
    int pendingSeconds = 0;
    while (started) {
        SERVICE_STATUS status;
        if (!QueryServiceStatus(service, &status))
            break;
        if (status.dwCurrentState == SERVICE_RUNNING) {
            if (wait <= 0) {
                result = true;
                break;
            }
            --wait;
        } else if (status.dwCurrentState != SERVICE_START_PENDING || ++pendingSeconds > kStartPendingLimitSeconds) {
            *failed = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return result;
}
