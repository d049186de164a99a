#ifndef MESSAGING_TESTS_CORETESTSUPPORT_H
#define MESSAGING_TESTS_CORETESTSUPPORT_H

// Helpers of the messaging-core tests: a completion
// handler that records its callbacks, and raw loopback sockets that play
// the peer byte by byte.

#include "messaging/core/Channel.h"
#include "testing/ByteText.h"
#include "messaging/core/CompletionHandler.h"
#include "testing/LogCollector.h"

#include <ace/Message_Block.h>
#include <log4cxx/appenderskeleton.h>
#include <log4cxx/logger.h>
#include <log4cxx/spi/loggingevent.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace coretest {

using Clock = std::chrono::steady_clock;
const int WAIT_MS = 5000;
// How far a process's virtual size may grow while it refuses a frame that
// announces 1 GiB: every thread's first allocation may reserve a 64 MiB heap
// of its own, several at once on a busy machine, yet a gibibyte taken shows.
const uint64_t ANNOUNCED_FRAME_SLACK = 512u << 20;

using testing_util::LogCollector;

struct Event {
    enum Kind { ACCEPT, CONNECT, RECEIVE, SEND } kind;
    int32_t code;
    std::string text;  // peer name, or the type name of a receive
    std::string body;
    bool hasBody;
    tranzo::Channel* channel;
    void* act;
};

// Records every callback. Counted, starting with the test's reference.
// With keepChannels, it takes a reference on every channel it is handed
// with code 0; onAccept runs inside accept_CB and connect_CB for those.
class Recorder : public tranzo::CompletionHandler {
public:
    explicit Recorder(bool keepChannels = false) : keepChannels_(keepChannels), references_(1) {}

    std::function<void(tranzo::Channel*)> onChannel;

    void accept_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override {
        if (code == 0 && channel && keepChannels_) channel->reference();
        if (code == 0 && channel && onChannel) onChannel(channel);
        add(Event{Event::ACCEPT, code, peerName ? peerName : "", "", false, channel, nullptr});
    }
    void connect_CB(int32_t code, const char* peerName, tranzo::Channel* channel) override {
        if (code == 0 && channel && keepChannels_) channel->reference();
        if (code == 0 && channel && onChannel) onChannel(channel);
        add(Event{Event::CONNECT, code, peerName ? peerName : "", "", false, channel, nullptr});
    }
    void receive_CB(int32_t code, const char* typeName, ACE_Message_Block* body, tranzo::Channel* channel) override {
        const std::string bytes = testing_util::bytesOf(body);
        if (body) body->release();
        add(Event{Event::RECEIVE, code, typeName ? typeName : "", bytes, body != nullptr, channel, nullptr});
    }
    void send_CB(void* act, int32_t code, tranzo::Channel* channel) override {
        add(Event{Event::SEND, code, "", "", false, channel, act});
    }
    tranzo::CompletionHandler* reference() override {
        references_.fetch_add(1);
        return this;
    }
    int release() override {
        const int count = references_.fetch_sub(1) - 1;
        if (count == 0) delete this;
        return count;
    }
    int references() const { return references_.load(); }

    // Waits until count events of the kind have come; false on time-out.
    bool waitFor(Event::Kind kind, size_t count, int timeoutMs = WAIT_MS) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                 [&] { return countLocked(kind) >= count; });
    }
    std::vector<Event> events(Event::Kind kind) const {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<Event> found;
        for (const Event& event : events_)
            if (event.kind == kind) found.push_back(event);
        return found;
    }
    size_t count(Event::Kind kind) const {
        std::lock_guard<std::mutex> guard(lock_);
        return countLocked(kind);
    }

protected:
    ~Recorder() override = default;

private:
    size_t countLocked(Event::Kind kind) const {
        size_t n = 0;
        for (const Event& event : events_) n += event.kind == kind;
        return n;
    }
    void add(const Event& event) {
        std::lock_guard<std::mutex> guard(lock_);
        events_.push_back(event);
        changed_.notify_all();
    }

    bool keepChannels_;
    std::atomic<int> references_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

// Holds one reference on a counted handler for the length of a test.
struct RecorderRef {
    explicit RecorderRef(bool keepChannels = false) : recorder(new Recorder(keepChannels)) {}
    ~RecorderRef() { recorder->release(); }
    Recorder* operator->() const { return recorder; }
    Recorder* get() const { return recorder; }
    Recorder* recorder;
};

// ---- raw loopback sockets ----

inline int rawConnect(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A listening socket on 127.0.0.1; port receives its number.
inline int rawListen(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

inline int rawAccept(int listener, int timeoutMs = WAIT_MS) {
    pollfd ready{listener, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) != 1) return -1;
    return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// Reads exactly n bytes; false when the stream ends or the time runs out.
inline bool readExactly(int fd, size_t n, std::string& out, int timeoutMs = WAIT_MS) {
    out.clear();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    while (out.size() < n) {
        const int left =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        pollfd ready{fd, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, left) != 1) return false;
        const ssize_t got = recv(fd, buffer, std::min(sizeof buffer, n - out.size()), 0);
        if (got <= 0) return false;
        out.append(buffer, static_cast<size_t>(got));
    }
    return true;
}

// True when the peer closes the connection (end of stream or reset) within
// the time; bytes that arrive before are skipped.
inline bool waitForClose(int fd, int timeoutMs = WAIT_MS) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        const int left =
            static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        pollfd ready{fd, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, left) != 1) return false;
        if (recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
    }
}

inline bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

inline void putWord(std::string& out, uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

// A frame header as a peer writes it: byte 0 carries the order (the integer
// 1 in that order unless firstByte overrides it), then version, length, hash.
inline std::string header(uint32_t version, uint32_t length, uint32_t hash, bool bigEndian = false,
                          int firstByte = -1) {
    std::string out;
    putWord(out, 1, bigEndian);
    if (firstByte >= 0) out[0] = static_cast<char>(firstByte);
    putWord(out, version, bigEndian);
    putWord(out, length, bigEndian);
    putWord(out, hash, bigEndian);
    return out;
}

inline std::string frame(uint32_t hash, const std::string& body, bool bigEndian = false) {
    return header(0, static_cast<uint32_t>(body.size()), hash, bigEndian) + body;
}

inline ACE_Message_Block* block(const std::string& bytes) {
    ACE_Message_Block* message = new ACE_Message_Block(bytes.size());
    message->copy(bytes.data(), bytes.size());
    return message;
}

// Closes a raw socket at the end of a scope.
struct RawSocket {
    explicit RawSocket(int descriptor = -1) : fd(descriptor) {}
    ~RawSocket() {
        if (fd >= 0) close(fd);
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;
    int fd;
};

}  // namespace coretest

#endif
