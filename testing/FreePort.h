#ifndef TESTING_FREEPORT_H
#define TESTING_FREEPORT_H

namespace testing_util {
// A TCP port on 127.0.0.1 that is free now. Ports are given out in turn from
// one band to every test process of this user, so tests running side by side
// are not given the same port; the band lies outside the kernel's ephemeral
// range, so no outgoing connection and no bind to port 0 takes a port given
// out either.
int freeLoopbackPort();
}

#endif
