#include "DriverFactory.h"

#include "DriverErrors.h"
#include "tcpdrv/TcpDriver.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace tranzo {

namespace {

// Makes a driver object; null with errno 12 when memory runs out. *started
// tells whether its workers run, *startErrno why not.
typedef tranzodrv::Driver* (*DriverMaker)(int32_t threads, tranzodrv::Logger* logger, const char* argument,
                                          bool* started, int* startErrno);

tranzodrv::Driver* makeTcpDriver(int32_t threads, tranzodrv::Logger* logger, const char* argument, bool* started,
                                 int* startErrno) {
    tranzoTcpDrv::TcpDriver* driver = new (std::nothrow) tranzoTcpDrv::TcpDriver(threads, logger, argument);
    if (!driver) {
        errno = ENOMEM;
        return nullptr;
    }
    *started = driver->initialised();
    *startErrno = driver->startError();
    return driver;
}

struct DriverEntry {
    const char* name;
    DriverMaker maker;  // null: the name is known but its driver is not built in yet
};

// The drivers built into the system, by name. The SSL driver of Part 2.122
// plugs in here with its own maker (tranzoSslTcpDrv::TcpDriver).
const DriverEntry kDrivers[] = {
    {"TCPIPv4", &makeTcpDriver},
    {"TCPIPv4SSL", nullptr},
};

}  // namespace

int32_t createDriver(tranzodrv::Driver** driver, int32_t threads, tranzodrv::Logger* logger, const char* name,
                     const char* argument) {
    if (!driver) return -tranzodrv::ERR_INVAL;
    *driver = nullptr;
    const char* wanted = name ? name : "TCPIPv4";
    DriverMaker maker = nullptr;
    for (const DriverEntry& entry : kDrivers)
        if (std::strcmp(entry.name, wanted) == 0) maker = entry.maker;
    if (!maker) return -tranzodrv::ERR_INVAL;

    bool started = false;
    int startErrno = 0;
    tranzodrv::Driver* made = maker(threads, logger, argument, &started, &startErrno);
    if (!made) {
        errno = ENOMEM;
        return -1;
    }
    *driver = made;
    if (!started) {
        int32_t code = tranzodrv::systemError(startErrno);
        return code > 0 ? -code : -1;
    }
    return 0;
}

}  // namespace tranzo
