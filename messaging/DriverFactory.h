#ifndef MESSAGING_DRIVERFACTORY_H
#define MESSAGING_DRIVERFACTORY_H

#include "tranzodrv.h"

#include <cstdint>

namespace tranzo {

// The driver factory (Part 2.121). A null name or "TCPIPv4" makes the TCP
// driver; "TCPIPv4SSL" names the SSL driver (Part 2.122; until it is built the
// factory answers -22 for it); any other name: *driver null, -22.
// Out of memory: errno 12, *driver null, -1. A driver that was made but did
// not start: *driver still receives it (for its strerror) and the result is
// minus the errno of the failed start. Otherwise 0.
int32_t createDriver(tranzodrv::Driver** driver, int32_t threads, tranzodrv::Logger* logger, const char* name,
                     const char* argument);

}  // namespace tranzo

#endif
