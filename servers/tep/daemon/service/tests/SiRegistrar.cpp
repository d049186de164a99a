// A service process for the instance manager's start tests that registers
// with any version: si_test_registrar MAJOR.MINOR.PATCH connects to
// 127.0.0.1 at $__TEP_LISTENPORT_, registers with that version and its own
// process id, and ends when the connection ends. With --never it never
// connects and waits until it is ended.
#include "servers/tep/daemon/service/tests/SiTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 3;
    const std::string mode = argv[1];
    if (mode == "--never")
        for (;;) pause();
    int major = 0, minor = 0, patch = 0;
    if (std::sscanf(mode.c_str(), "%d.%d.%d", &major, &minor, &patch) != 3) return 3;
    const char* port = std::getenv("__TEP_LISTENPORT_");
    if (!port) return 4;
    si_test::FakeServicePeer peer(static_cast<uint16_t>(std::atoi(port)));
    if (!peer.connected()) return 5;
    if (!peer.send(si_test::registration(VorVersion(major, minor, patch, "registrar"), std::to_string(getpid()))))
        return 6;
    si_test::FakeServicePeer::Request request;
    // Requests are read and dropped until the manager closes the connection.
    while (peer.read(request, -1)) {
    }
    return 0;
}
