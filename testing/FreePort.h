#ifndef TESTING_FREEPORT_H
#define TESTING_FREEPORT_H

namespace testing_util {
// A TCP port on 127.0.0.1 that was free a moment ago (bind to 0, read it back).
int freeLoopbackPort();
}

#endif
