#ifndef MESSAGING_DRIVERFACTORY_H
#define MESSAGING_DRIVERFACTORY_H

#include "messaging/driver/tranzodrv.h"

#include <cstdint>

namespace tranzo {

// The driver factory. A null name or "TCPIPv4" makes the TCP
// driver; "TCPIPv4SSL" the SSL driver; any other name: *driver null, -22.
// Out of memory: errno 12, *driver null, -1. A driver that was made but did
// not start: *driver still receives it (for its strerror) and the result is
// the SSL driver's set-up code (1 to 7) when its argument failed, else minus
// the errno of the failed start. Otherwise 0.
int32_t createDriver(tranzodrv::Driver** driver, int32_t threads, tranzodrv::Logger* logger, const char* name,
                     const char* argument);

}  // namespace tranzo

#endif
