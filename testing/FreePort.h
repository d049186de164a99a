#ifndef TESTING_FREEPORT_H
#define TESTING_FREEPORT_H

#include <string>

namespace testing_util {
// A TCP port on 127.0.0.1 that is free now. Ports are given out in turn from
// one band to every test process of this user, so tests running side by side
// are not given the same port; the band lies outside the kernel's ephemeral
// range, so no outgoing connection and no bind to port 0 takes a port given
// out either.
int freeLoopbackPort();

// The port the counter file at the path holds (within first..last, else one
// of the band), advanced under a lock for the next caller. The file is
// opened without following a link and used only when it is a regular file of
// this user with no other name: 0 otherwise, with nothing written, so that a
// link planted at the fixed path cannot make a test (root's too) write to
// another file.
int nextCounterPort(const std::string& path, int first, int last);
}

#endif
