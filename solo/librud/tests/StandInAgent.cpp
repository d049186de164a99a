#include "solo/librud/tests/StandInAgent.h"

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

StandInAgent::StandInAgent(const std::string& address, int port) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &addr.sin_addr);
    socklen_t length = sizeof addr;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length) != 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) {
        close(listener_);
        throw std::runtime_error("the stand-in agent cannot listen on " + address);
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread(&StandInAgent::serve, this);
}

StandInAgent::~StandInAgent() {
    (void)write(stopPipe_[1], "x", 1);
    thread_.join();
    for (int fd : heldOpen_) close(fd);
    close(listener_);
    close(stopPipe_[0]);
    close(stopPipe_[1]);
}

void StandInAgent::answerWith(char byte) {
    std::lock_guard<std::mutex> guard(mutex_);
    answer_ = Answer::Byte;
    byte_ = byte;
}

void StandInAgent::answerWith(Answer answer) {
    std::lock_guard<std::mutex> guard(mutex_);
    answer_ = answer;
}

std::vector<std::string> StandInAgent::requests() {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

bool StandInAgent::waitForRequests(size_t n, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= n; });
}

void StandInAgent::serve() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) handle(connection);
    }
}

void StandInAgent::handle(int connection) {
    // Like the agent: one command per connection, read up to its NUL.
    std::string request;
    char c = 0;
    pollfd fd = {connection, POLLIN, 0};
    while (poll(&fd, 1, 2000) > 0 && read(connection, &c, 1) == 1) {
        request += c;
        if (c == '\0') break;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    requests_.push_back(request);
    Answer answer = answer_;
    char byte = byte_;
    if (answer == Answer::Silent) {
        heldOpen_.push_back(connection);
    } else {
        if (answer == Answer::Byte) (void)send(connection, &byte, 1, MSG_NOSIGNAL);
        close(connection);
    }
    lock.unlock();
    arrived_.notify_all();
}
