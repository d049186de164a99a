// A service program for the stand-in's tests. TEST_SVC_DIR names a folder
// where it records each start ("starts", one line each) and each control
// its handler saw ("controls"). TEST_SVC_MODE: "run" reports running once
// the file "go" exists in the folder and stops on the stop control; "crash"
// ends at once with status 3 without reporting stopped.
#include "platform/svcctl/svcctl.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string dir() { return std::getenv("TEST_SVC_DIR") ? std::getenv("TEST_SVC_DIR") : "."; }

void record(const char* file, const std::string& line)
{
    std::ofstream(dir() + "/" + file, std::ios::app) << line << "\n";
}

std::atomic<bool> stopRequested{false};
SERVICE_STATUS_HANDLE statusHandle = nullptr;

void report(uint32_t state)
{
    SERVICE_STATUS status;
    status.dwCurrentState = state;
    status.dwControlsAccepted = SERVICE_ACCEPT_STOP;
    SetServiceStatus(statusHandle, &status);
}

void handler(uint32_t control)
{
    record("controls", std::to_string(control));
    if (control == SERVICE_CONTROL_STOP) {
        report(SERVICE_STOP_PENDING);
        stopRequested = true;
    }
}

void serviceMain(uint32_t, char**)
{
    record("starts", std::to_string(::getpid()));
    statusHandle = RegisterServiceCtrlHandler("test", handler);
    std::string mode = std::getenv("TEST_SVC_MODE") ? std::getenv("TEST_SVC_MODE") : "run";
    if (mode == "crash")
        std::_Exit(3);
    report(SERVICE_START_PENDING);
    while (::access((dir() + "/go").c_str(), F_OK) != 0 && !stopRequested)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    report(SERVICE_RUNNING);
    while (!stopRequested)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    report(SERVICE_STOPPED);
}

}  // namespace

int main()
{
    SERVICE_TABLE_ENTRY table[] = {{"test", serviceMain}, {nullptr, nullptr}};
    if (!StartServiceCtrlDispatcher(table)) {
        std::printf("dispatcher failed %u\n", SvcGetLastError());
        return 10;
    }
    return 0;
}
