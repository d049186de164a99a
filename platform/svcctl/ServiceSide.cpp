// The service program's side: the dispatcher relays controls arriving on the
// control socket the supervisor handed over (PLAT_SVC_FD) to the registered
// handler, and status reports go back the same way.
#include "platform/svcctl/SvcInternal.h"

#include <fcntl.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Status reports may come from the service's main thread and from the handler, which runs on the
// dispatcher's thread; the lock keeps two status lines from mixing on the one socket.
std::mutex writeLock;
std::atomic<LPHANDLER_FUNCTION> controlHandler{nullptr};
// SetServiceStatus recognises this object by its address, so a handle obtained in any other way is
// refused.
SvcHandle statusHandle{false, "", 0};

int controlSocket()
{
    const char* text = std::getenv("PLAT_SVC_FD");
    if (text == nullptr || *text == '\0')
        return -1;
    char* end = nullptr;
    // strtol leaves errno alone on success, so an old value would make a good number look bad. "7"
    // gives 7, while "7x" stops at the x and gives -1.
    errno = 0;
    long fd = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || fd < 0 || fd > 65535)
        return -1;
    return static_cast<int>(fd);
}

}  // namespace

bool StartServiceCtrlDispatcher(const SERVICE_TABLE_ENTRY* table)
{
    int fd = controlSocket();
    if (fd < 0) {
        SvcSetLastError(SVC_ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
        return false;
    }
    if (table == nullptr || table[0].lpServiceProc == nullptr) {
        SvcSetLastError(SVC_ERROR_INVALID_PARAMETER);
        return false;
    }
    // The service's own children must not hold the control socket.
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::string name = table[0].lpServiceName ? table[0].lpServiceName : "";
    statusHandle.name = name;
    std::atomic<bool> mainDone{false};
    // The service's main function gets its own thread so that this one can relay controls; the
    // call returns only after that function has returned.
    std::thread mainThread([&] {
        char* argv[] = {const_cast<char*>(name.c_str()), nullptr};
        table[0].lpServiceProc(1, argv);
        mainDone = true;
    });
    bool connected = true;
    while (!mainDone) {
        std::string line;
        if (!connected) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        // The 200 ms limit lets the loop notice mainDone even when no control arrives.
        int got = svc::readLine(fd, &line, 200);
        if (got < 0)
            connected = false;  // the supervisor is gone; the service runs on
        if (got != 1)
            continue;
        // One load into a local makes the null test and the call use the same pointer, though the
        // service may register its handler from the other thread meanwhile.
        LPHANDLER_FUNCTION handler = controlHandler.load();
        if (line == "stop" && handler != nullptr)
            handler(SERVICE_CONTROL_STOP);
    }
    mainThread.join();
    return true;
}

SERVICE_STATUS_HANDLE RegisterServiceCtrlHandler(const char*, LPHANDLER_FUNCTION handler)
{
    if (controlSocket() < 0) {
        SvcSetLastError(SVC_ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
        return nullptr;
    }
    controlHandler = handler;
    return &statusHandle;
}

bool SetServiceStatus(SERVICE_STATUS_HANDLE handle, const SERVICE_STATUS* status)
{
    int fd = controlSocket();
    if (handle != &statusHandle || status == nullptr || fd < 0) {
        SvcSetLastError(SVC_ERROR_INVALID_PARAMETER);
        return false;
    }
    std::lock_guard<std::mutex> lock(writeLock);
    svc::writeLine(fd, std::string("status ") + svc::stateName(status->dwCurrentState));
    return true;
}
