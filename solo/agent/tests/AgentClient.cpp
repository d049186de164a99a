#include "solo/agent/tests/AgentClient.h"

#include "testing/ChildProcess.h"

#include <arpa/inet.h>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace agent_test {

namespace {
int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

Connection::Connection(int port) : fd_(connectTo(port)) {}

Connection::~Connection() { close(); }

void Connection::send(const std::string& bytes) {
    size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
    }
}

std::string Connection::readUntilClosed(int timeoutMs, bool& closed) {
    std::string received;
    closed = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (fd_ >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[256];
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) {
            closed = true;
            break;
        }
        received.append(buffer, static_cast<size_t>(n));
    }
    return received;
}

void Connection::finishSending() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

void Connection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string request(int port, const std::string& text, bool withNul, int timeoutMs) {
    Connection connection(port);
    if (!connection.connected()) return "<no connection>";
    connection.send(withNul ? text + std::string(1, '\0') : text);
    bool closed = false;
    return connection.readUntilClosed(timeoutMs, closed);
}

RecordingListener::RecordingListener(const std::string& address, int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &where.sin_addr);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(fd_, 16) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    thread_ = std::thread([this] { run(); });
}

RecordingListener::~RecordingListener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

void RecordingListener::run() {
    while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        std::string text;
        char buffer[256];
        while (text.find('\0') == std::string::npos) {
            pollfd c{client, POLLIN, 0};
            if (poll(&c, 1, 5000) <= 0) break;
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        ::close(client);
        std::lock_guard<std::mutex> guard(lock_);
        received_.push_back(text);
    }
}

std::vector<std::string> RecordingListener::received() {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
}

namespace {
// The socket listening on the port, from /proc/net/tcp: its address and inode.
bool findListener(int port, std::string& address, unsigned long& inode) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // heading
    while (std::getline(table, line)) {
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (state != "0A") continue;  // LISTEN
        size_t colon = local.find(':');
        if (colon == std::string::npos || std::stoi(local.substr(colon + 1), nullptr, 16) != port) continue;
        unsigned long raw = std::stoul(local.substr(0, colon), nullptr, 16);
        in_addr where{};
        where.s_addr = static_cast<in_addr_t>(raw);  // the table shows the address in memory order
        address = inet_ntoa(where);
        return true;
    }
    return false;
}

// Whether one of the process's descriptors is the socket with that inode.
bool holdsSocket(pid_t pid, unsigned long inode) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    DIR* descriptors = opendir(folder.c_str());
    if (!descriptors) return false;
    bool found = false;
    while (dirent* entry = readdir(descriptors)) {
        char target[64];
        ssize_t n = readlink((folder + "/" + entry->d_name).c_str(), target, sizeof target);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == wanted) {
            found = true;
            break;
        }
    }
    closedir(descriptors);
    return found;
}
}  // namespace

std::string listeningAddress(int port) {
    std::string address;
    unsigned long inode = 0;
    return findListener(port, address, inode) ? address : "";
}

bool waitForListener(int port, pid_t owner, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string address;
        unsigned long inode = 0;
        if (findListener(port, address, inode) && (owner == 0 || holdsSocket(owner, inode))) return true;
        // A program that could not listen has ended: no use waiting on.
        if (owner != 0 && !testing_util::processRuns(owner)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace agent_test
