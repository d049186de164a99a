#include "messaging/core/DriverFactory.h"

#include "messaging/driver/DriverErrors.h"
#include "messaging/ssldrv/SslTcpDriver.h"
#include "messaging/tcpdrv/TcpDriver.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace tranzo {

namespace {

// Makes a driver object into *made: the factory's result for it (0 when it
// runs). Null with errno 12 when memory runs out.
typedef int32_t (*DriverMaker)(tranzodrv::Driver** made, int32_t threads, tranzodrv::Logger* logger,
                               const char* argument);

// Minus the system number of the errno that stopped a driver's start.
int32_t startFailure(int startErrno) {
    int32_t code = tranzodrv::systemError(startErrno);
    return code > 0 ? -code : -1;
}

int32_t makeTcpDriver(tranzodrv::Driver** made, int32_t threads, tranzodrv::Logger* logger, const char* argument) {
    tranzoTcpDrv::TcpDriver* driver = new (std::nothrow) tranzoTcpDrv::TcpDriver(threads, logger, argument);
    *made = driver;
    if (!driver) return -1;
    return driver->initialised() ? 0 : startFailure(driver->startError());
}

// A driver whose argument failed its set-up answers the set-up code (1 to
// 7), whose strerror is the set-up error text.
int32_t makeSslDriver(tranzodrv::Driver** made, int32_t threads, tranzodrv::Logger* logger, const char* argument) {
    tranzoSslTcpDrv::TcpDriver* driver = new (std::nothrow) tranzoSslTcpDrv::TcpDriver(threads, logger, argument);
    *made = driver;
    if (!driver) return -1;
    if (driver->setupCode() != 0) return driver->setupCode();
    return driver->initialised() ? 0 : startFailure(driver->startError());
}

struct DriverEntry {
    const char* name;
    DriverMaker maker;
};

// The drivers built into the system, by name.
const DriverEntry kDrivers[] = {
    {"TCPIPv4", &makeTcpDriver},
    {"TCPIPv4SSL", &makeSslDriver},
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

    tranzodrv::Driver* made = nullptr;
    int32_t result = maker(&made, threads, logger, argument);
    if (!made) {
        errno = ENOMEM;
        return -1;
    }
    // A driver that did not start still goes out, for its strerror.
    *driver = made;
    return result;
}

}  // namespace tranzo
