#include "testing/FreePort.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_util {

namespace {
// A band smaller than this would come round again too soon.
const int SMALLEST_BAND = 1000;
// Below this, well-known services listen.
const int LOWEST_PORT = 10000;

struct Band {
    int first;
    int last;
    int size() const { return last - first + 1; }
};

// A stretch of ports outside the kernel's ephemeral range, where no
// connect() and no bind to port 0 anywhere on the host takes a port: above
// it when there is room (the fixed ports that tests write into their files
// lie below), else below it.
bool portBand(Band& band) {
    int low = 32768;
    int high = 60999;
    std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
    range >> low >> high;
    const Band above{high + 1, 65535};
    const Band below{LOWEST_PORT, low - 1};
    band = above.size() >= SMALLEST_BAND ? above : below;
    return band.size() >= SMALLEST_BAND;
}

// Nothing is bound to the port on 127.0.0.1 or on every address, not even a
// closed connection in TIME_WAIT (the test bind does not ask to reuse it).
bool bindable(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return free;
}

// The next port of the band from a counter file that every test process of
// this user advances under a lock: processes running side by side get
// different ports, and a port comes round again only after the whole band.
// The file lies in /tmp whatever TMPDIR says: tests and suites that give
// their processes a TMPDIR of their own must still share one counter.
// 0 when the file cannot be used.
int nextSharedPort(const Band& band) {
    return nextCounterPort("/tmp/kelo-test-ports." + std::to_string(getuid()), band.first, band.last);
}

// A port the kernel picks: free now, but another process may be given it too.
int kernelChosenPort() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        throw std::runtime_error("cannot find a free port");
    }
    close(fd);
    return ntohs(addr.sin_port);
}
}  // namespace

int nextCounterPort(const std::string& path, int first, int last) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return 0;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != getuid() || status.st_nlink != 1 ||
        flock(fd, LOCK_EX) != 0) {
        close(fd);
        return 0;
    }
    char text[16] = {};
    const ssize_t length = pread(fd, text, sizeof text - 1, 0);
    int port = length > 0 ? std::atoi(text) : 0;
    if (port < first || port > last) port = first + static_cast<int>(getpid()) % (last - first + 1);
    const std::string following = std::to_string(port == last ? first : port + 1) + "\n";
    // Written over, then cut to its length.
    const bool written = pwrite(fd, following.data(), following.size(), 0) == static_cast<ssize_t>(following.size()) &&
                         ftruncate(fd, static_cast<off_t>(following.size())) == 0;
    close(fd);  // and with it the lock
    return written ? port : 0;
}

int freeLoopbackPort() {
    Band band{};
    if (portBand(band)) {
        for (int tries = 0; tries < band.size(); ++tries) {
            const int port = nextSharedPort(band);
            if (port == 0) break;
            if (bindable(port)) return port;
        }
    }
    return kernelChosenPort();
}

}  // namespace testing_util
