// The web console server's stand-in for the console manager's tests. Put in
// place of $JAVA_HOME/bin/java, it takes the server.xml path after
// "-config", listens on the port of that file's first Connector (all
// addresses), answers every request with "HTTP/1.0 200 OK\r\n\r\nok" and
// writes one line per request, the request shown with \r and \n escaped,
// to standard output and standard error. Settings (environment):
//   CONSOLE_FAKE_MARKER  a file created at start holding the process id
//   CONSOLE_FAKE_MB      megabytes of filler written to standard output first
//   CONSOLE_FAKE_HOLD_MB megabytes of memory held (touched) while it runs
//   CONSOLE_FAKE_SILENT  "1": read requests but never answer
//   CONSOLE_FAKE_DIE_AFTER  exit with status 3 after answering n requests
// SIGTERM ends it (the tests' catalina.sh stop sends it).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

int connectorPort(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string xml = text.str();
    size_t connector = xml.find("<Connector");
    if (connector == std::string::npos) return -1;
    size_t port = xml.find("port=\"", connector);
    if (port == std::string::npos) return -1;
    return std::atoi(xml.c_str() + port + 6);
}

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// The request up to its blank line (or what came before the peer stopped).
std::string readRequest(int fd) {
    std::string request;
    char buffer[1024];
    while (request.find("\n\n") == std::string::npos && request.find("\r\n\r\n") == std::string::npos &&
           request.size() < 8192) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
    }
    return request;
}

}  // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    std::string config;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-config") == 0) config = argv[i + 1];
    int port = connectorPort(config);
    if (port <= 0) {
        std::fprintf(stderr, "console_fake: no Connector port in \"%s\"\n", config.c_str());
        return 2;
    }
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    struct sockaddr_in address;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(listener, reinterpret_cast<struct sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
        std::fprintf(stderr, "console_fake: cannot listen on port %d: %s\n", port, std::strerror(errno));
        return 2;
    }
    if (const char* marker = std::getenv("CONSOLE_FAKE_MARKER")) {
        std::ofstream(marker) << getpid() << "\n";
    }
    std::string started = "console_fake started on port " + std::to_string(port) + "\n";
    writeAll(1, started.data(), started.size());
    if (const char* mb = std::getenv("CONSOLE_FAKE_MB")) {
        std::vector<char> filler(1024 * 1024, 'x');
        filler.back() = '\n';
        for (int i = std::atoi(mb); i > 0; --i) writeAll(1, filler.data(), filler.size());
    }
    std::vector<char> held;
    if (const char* mb = std::getenv("CONSOLE_FAKE_HOLD_MB")) held.assign(static_cast<size_t>(std::atoi(mb)) << 20, 'h');
    const char* silentText = std::getenv("CONSOLE_FAKE_SILENT");
    const bool silent = silentText && std::strcmp(silentText, "1") == 0;
    const char* dieText = std::getenv("CONSOLE_FAKE_DIE_AFTER");
    const int dieAfter = dieText ? std::atoi(dieText) : 0;
    std::vector<int> unanswered;
    for (int count = 1;; ++count) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return 2;
        }
        std::string line = "request " + std::to_string(count) + ": " + escaped(readRequest(fd)) + "\n";
        writeAll(1, line.data(), line.size());
        writeAll(2, line.data(), line.size());
        if (silent) {
            unanswered.push_back(fd);  // held open, never answered
            continue;
        }
        static const char kReply[] = "HTTP/1.0 200 OK\r\n\r\nok";
        writeAll(fd, kReply, sizeof kReply - 1);
        close(fd);
        if (dieAfter > 0 && count >= dieAfter) return 3;
    }
}
