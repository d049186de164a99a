// Many connections and worker threads on loopback, bounded in time: every
// byte arrives in order, nothing crashes, and everything shuts down cleanly.
#include "messaging/tests/DriverTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <list>
#include <memory>
#include <random>

using namespace drvtest;

namespace {

// A message: 8-byte header (body length, sequence number), then the body,
// whose bytes follow from the connection, the sequence number and the index.
inline char patternByte(uint32_t conn, uint32_t seq, size_t i) {
    // Unsigned arithmetic wraps and the mask keeps the low byte: conn 2, seq 3, i 4 gives 262 + 21
    // + 52 = 335, which is 79. Neighbouring indexes differ by 13 and neighbouring messages by 7,
    // so data shifted by one byte or swapped with the next message shows up at once.
    return static_cast<char>((conn * 131u + seq * 7u + i * 13u) & 0xffu);
}

struct Message {
    // Sent in the machine's own byte order, which is enough because both ends run in this process.
    uint32_t header[2];
    std::vector<char> body;
};

// Echoes every message back on its channel.
class EchoConnection : public tranzodrv::Handler {
public:
    explicit EchoConnection(tranzodrv::Channel* channel) : channel_(channel) {}
    void start() { readHeader(); }

    void accept_CB(int32_t, tranzodrv::Channel*) override {}
    void connect_CB(int32_t, tranzodrv::Channel*) override {}
    // Alternates between two states: a finished header read starts the body read, and a finished
    // body read sends the echo and starts the next header read. One receive is outstanding at a
    // time, so header_, inBody_ and message_ need no lock. The size argument is ignored, so the
    // code relies on code 0 meaning that the whole requested length arrived.
    void receive_CB(int32_t code, char*, size_t, tranzodrv::Channel*) override {
        if (code != 0) {
            finish();
            return;
        }
        if (!inBody_) {
            message_.reset(new Message);
            std::memcpy(message_->header, header_, sizeof(header_));
            message_->body.resize(header_[0]);
            inBody_ = true;
            if (channel_->receive(message_->body.data(), message_->body.size(), this, 0) != 0) finish();
            return;
        }
        inBody_ = false;
        received += message_->body.size() + 8;
        // Ownership passes to the pending send, whose buffers must stay valid until send_CB gets
        // the pointer back as its act and deletes it.
        Message* m = message_.release();
        const char* buffers[] = {reinterpret_cast<const char*>(m->header), m->body.data()};
        size_t lengths[] = {sizeof(m->header), m->body.size()};
        // A refused send is taken to bring no callback, so the message is deleted here.
        if (channel_->send(2, buffers, lengths, this, 0, m) != 0) delete m;
        // The next read doesn't wait for the echo to go out. Several echoes may be pending at
        // once, each with its own Message.
        readHeader();
    }
    void send_CB(void* act, int32_t, tranzodrv::Channel*) override { delete static_cast<Message*>(act); }

    bool finished() const { return finished_.load(); }
    void close() { finish(); }
    std::atomic<uint64_t> received{0};
    tranzodrv::Channel* channel() const { return channel_; }

private:
    void readHeader() {
        if (channel_->receive(reinterpret_cast<char*>(header_), sizeof(header_), this, 0) != 0) finish();
    }
    void finish() {
        // The exchange lets just the first caller destroy the channel, because a failing receive
        // on a worker and close() on the test thread can both get here.
        if (!finished_.exchange(true)) channel_->destroy();
    }
    tranzodrv::Channel* channel_;
    uint32_t header_[2];
    bool inBody_ = false;
    std::unique_ptr<Message> message_;
    std::atomic<bool> finished_{false};
};

class EchoServer : public tranzodrv::Handler {
public:
    void accept_CB(int32_t code, tranzodrv::Channel* channel) override {
        // A positive code marks the end of accepting, which the test waits for after destroying
        // the acceptor. Negative codes and a null channel are skipped below.
        if (code > 0) {
            ended = true;
            return;
        }
        if (code != 0 || !channel) return;
        EchoConnection* c = new EchoConnection(channel);
        {
            // The test thread walks the same list under this lock while workers may still be
            // adding to it.
            std::lock_guard<std::mutex> guard(lock);
            connections.emplace_back(c);
        }
        // Started after the list owns the connection, and outside the lock, since callbacks may
        // arrive from here on.
        c->start();
    }
    void connect_CB(int32_t, tranzodrv::Channel*) override {}
    void receive_CB(int32_t, char*, size_t, tranzodrv::Channel*) override {}
    void send_CB(void*, int32_t, tranzodrv::Channel*) override {}
    std::mutex lock;
    // Nothing is erased while the test runs, so a late callback still finds its handler after the
    // channel has been destroyed.
    std::list<std::unique_ptr<EchoConnection>> connections;
    std::atomic<bool> ended{false};
};

// Sends numbered messages with a window of outstanding sends and checks the
// echoes byte by byte.
class ClientConnection : public tranzodrv::Handler {
public:
    ClientConnection(uint32_t id, uint32_t messages, size_t maxBody, uint32_t window)
        : id_(id), total_(messages), maxBody_(maxBody), window_(window), random_(id * 7919u + 1) {}

    // Set by the test before connect() and destroyed by the test. This class never destroys it,
    // even on failure.
    tranzodrv::Channel* channel = nullptr;

    void accept_CB(int32_t, tranzodrv::Channel*) override {}
    void connect_CB(int32_t code, tranzodrv::Channel*) override {
        if (code != 0) {
            fail("connect " + std::to_string(code));
            return;
        }
        connected = true;
        readHeader();
        // The mutex isn't recursive and is held across send(), so send() must not call send_CB on
        // the same thread before it returns.
        std::lock_guard<std::mutex> guard(lock_);
        // Fills the window, after which each successful completion sends one more. With a window
        // of 4, messages 0 to 3 go out here and the first completion sends number 4.
        for (uint32_t i = 0; i < window_; ++i) sendNextLocked();
    }
    void receive_CB(int32_t code, char*, size_t, tranzodrv::Channel*) override {
        if (code != 0) {
            if (received_ < total_) fail("receive " + std::to_string(code));
            closed = true;
            return;
        }
        if (!inBody_) {
            // Echoes must come back in the order sent, so the header's sequence number has to
            // equal the count of messages received so far.
            if (header_[1] != received_) {
                fail("sequence " + std::to_string(header_[1]) + " expected " + std::to_string(received_));
                return;
            }
            body_.resize(header_[0]);
            inBody_ = true;
            if (channel->receive(body_.data(), body_.size(), this, 0) != 0) fail("receive body");
            return;
        }
        inBody_ = false;
        for (size_t i = 0; i < body_.size(); ++i)
            if (body_[i] != patternByte(id_, header_[1], i)) {
                fail("byte " + std::to_string(i) + " of message " + std::to_string(header_[1]));
                return;
            }
        // The 8 header bytes are counted here and on the sending side, so the two totals can be
        // compared directly.
        bytesReceived += body_.size() + 8;
        // No further read is posted after the last echo. The byte total is updated first, so a
        // waiter that sees done reads the final value.
        if (++received_ == total_) {
            done = true;
            return;
        }
        readHeader();
    }
    void send_CB(void* act, int32_t code, tranzodrv::Channel*) override {
        delete static_cast<Message*>(act);
        // Counts failed sends too, unlike sendsCompleted, so it can be matched against the number
        // of accepted sends.
        ++sendCallbacks;
        // A failed send isn't replaced by a new one, so the window drains after an error.
        if (code != 0) {
            if (!done) fail("send " + std::to_string(code));
            return;
        }
        ++sendsCompleted;
        std::lock_guard<std::mutex> guard(lock_);
        sendNextLocked();
    }

    std::atomic<bool> connected{false}, done{false}, closed{false}, failed{false};
    std::atomic<uint64_t> bytesSent{0}, bytesReceived{0};
    std::atomic<uint32_t> sendsCompleted{0}, sendsIssued{0}, sendCallbacks{0};
    std::string failure;

private:
    void readHeader() {
        if (channel->receive(reinterpret_cast<char*>(header_), sizeof(header_), this, 0) != 0) fail("receive header");
    }
    void sendNextLocked() {
        // Once the last message has gone out, the remaining completions end here.
        if (next_ >= total_) return;
        Message* m = new Message;
        // The length runs from 1 to maxBody_, so a body is never empty. With maxBody_ 200, a draw
        // of 399 gives 200 and a draw of 400 gives 1.
        size_t length = 1 + random_() % maxBody_;
        m->header[0] = static_cast<uint32_t>(length);
        m->header[1] = next_;
        m->body.resize(length);
        for (size_t i = 0; i < length; ++i) m->body[i] = patternByte(id_, next_, i);
        const char* buffers[] = {reinterpret_cast<const char*>(m->header), m->body.data()};
        size_t lengths[] = {sizeof(m->header), length};
        // Header and body go out as two buffers of one send. The sequence number advances only
        // when the send is accepted, which keeps the numbering free of gaps.
        if (channel->send(2, buffers, lengths, this, 0, m) != 0) {
            delete m;
            fail("send refused");
            return;
        }
        bytesSent += length + 8;
        ++sendsIssued;
        ++next_;
    }
    void fail(const std::string& why) {
        std::lock_guard<std::mutex> guard(failLock_);
        // Keeps the first reason, because later failures are often just its consequences.
        if (!failed.exchange(true)) failure = why;
    }
    uint32_t id_, total_;
    size_t maxBody_;
    uint32_t window_;
    std::minstd_rand random_;
    // lock_ guards next_ and random_ and keeps sends in sequence order, since completions may run
    // on several workers at once. The receive fields are left out because one receive is pending
    // at a time.
    std::mutex lock_, failLock_;
    uint32_t next_ = 0;
    uint32_t received_ = 0;
    uint32_t header_[2];
    bool inBody_ = false;
    std::vector<char> body_;
};

}  // namespace

TEST(TcpStressTest, ManyConnectionsAndWorkersLoseNoByteAndShutDownCleanly) {
    const uint32_t CONNECTIONS = 48;
    const uint32_t MESSAGES = 150;
    tranzoTcpDrv::TcpDriver* serverDriver = makeDriver(6);
    tranzoTcpDrv::TcpDriver* clientDriver = makeDriver(6);
    ASSERT_NE(nullptr, serverDriver);
    ASSERT_NE(nullptr, clientDriver);

    EchoServer server;
    std::string address = loopback(testing_util::freeLoopbackPort());
    tranzodrv::Acceptor* acceptor = serverDriver->createAcceptor(address.c_str());
    ASSERT_EQ(0, acceptor->accept(&server, 0));
    tranzodrv::Connector* connector = clientDriver->createConnector();

    std::vector<std::unique_ptr<ClientConnection>> clients;
    for (uint32_t i = 0; i < CONNECTIONS; ++i) {
        // Small and large messages; a few connections without a window limit.
        size_t maxBody = i % 3 == 0 ? 200 : (i % 3 == 1 ? 9000 : 70000);
        // Connection 0 gets bodies up to 200 bytes and a window of all 150 messages, connection 1
        // gets 9000 and 4, connection 8 gets 70000 and 150. Six connections have the full window,
        // two for each body size.
        clients.emplace_back(new ClientConnection(i, MESSAGES, maxBody, i % 8 == 0 ? MESSAGES : 4));
        // The channel must be stored before connect(), because connect_CB uses it and may run on a
        // worker before connect() returns.
        clients.back()->channel = clientDriver->createChannel();
        ASSERT_EQ(0, connector->connect(clients.back()->channel, address.c_str(), clients.back().get(), 10000));
    }
    // A failed client counts as settled, so an error is reported soon and not after the full
    // minute.
    bool allDone = eventually(
        [&] {
            for (auto& c : clients)
                if (!c->done && !c->failed) return false;
            return true;
        },
        60000);
    EXPECT_TRUE(allDone);
    uint64_t sent = 0, received = 0;
    for (auto& c : clients) {
        EXPECT_FALSE(c->failed.load()) << c->failure;
        EXPECT_TRUE(c->done.load());
        EXPECT_EQ(c->bytesSent.load(), c->bytesReceived.load());
        sent += c->bytesSent;
        received += c->bytesReceived;
    }
    EXPECT_EQ(sent, received);
    EXPECT_GT(sent, 0u);

    // Shutdown: clients go while the servers' reads are pending.
    for (auto& c : clients) c->channel->destroy();
    // The closed clients make the servers' pending reads fail, which leads each echo connection to
    // finish(). The size check keeps a short or empty list from passing.
    EXPECT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> guard(server.lock);
        for (auto& s : server.connections)
            if (!s->finished()) return false;
        return server.connections.size() == CONNECTIONS;
    }));
    connector->destroy();
    acceptor->destroy();
    // The end of accepting is reported through accept_CB on the server object, so it is awaited
    // before the drivers go.
    EXPECT_TRUE(eventually([&] { return server.ended.load(); }));
    clientDriver->destroy();
    serverDriver->destroy();
}

TEST(TcpStressTest, ConnectionsDestroyedInFullFlightCompleteEveryOperation) {
    tranzoTcpDrv::TcpDriver* serverDriver = makeDriver(4);
    tranzoTcpDrv::TcpDriver* clientDriver = makeDriver(4);
    ASSERT_NE(nullptr, serverDriver);
    ASSERT_NE(nullptr, clientDriver);
    EchoServer server;
    std::string address = loopback(testing_util::freeLoopbackPort());
    tranzodrv::Acceptor* acceptor = serverDriver->createAcceptor(address.c_str());
    ASSERT_EQ(0, acceptor->accept(&server, 0));
    tranzodrv::Connector* connector = clientDriver->createConnector();

    std::vector<std::unique_ptr<ClientConnection>> clients;
    for (uint32_t i = 0; i < 24; ++i) {
        // A million messages of up to 30000 bytes with 16 sends in flight keep a connection busy
        // well past the point where it is cut off.
        clients.emplace_back(new ClientConnection(i, 1000000, 30000, 16));
        clients.back()->channel = clientDriver->createChannel();
        ASSERT_EQ(0, connector->connect(clients.back()->channel, address.c_str(), clients.back().get(), 10000));
    }
    ASSERT_TRUE(eventually([&] {
        for (auto& c : clients)
            if (!c->connected) return false;
        return true;
    }));
    // Data flows on every connection before the abrupt ends.
    EXPECT_TRUE(eventually([&] {
        for (auto& c : clients)
            if (c->bytesReceived.load() == 0) return false;
        return true;
    }, 30000));
    // Abrupt ends from both sides while data flows.
    for (size_t i = 0; i < clients.size(); i += 2) clients[i]->channel->destroy();
    {
        std::lock_guard<std::mutex> guard(server.lock);
        size_t k = 0;
        // Picks entries 1, 5, 9 and so on in the order they were accepted, which need not match
        // the clients' indexes. Some of them may already have lost their client.
        for (auto& s : server.connections)
            if (k++ % 4 == 1) s->close();  // the server ends this one
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The odd clients are destroyed here even if the server has ended their connection, since a
    // client leaves its channel to the test. Each channel is therefore destroyed once.
    for (size_t i = 1; i < clients.size(); i += 2) clients[i]->channel->destroy();
    for (auto& c : clients) EXPECT_GT(c->bytesReceived.load(), 0u);
    EXPECT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> guard(server.lock);
        for (auto& s : server.connections)
            if (!s->finished()) return false;
        return true;
    }));
    connector->destroy();
    acceptor->destroy();
    // The counts are compared after both drivers are gone, so the check relies on the last send
    // callback having run by the time destroy() returns.
    clientDriver->destroy();
    serverDriver->destroy();
    // Every accepted send got its callback.
    for (auto& c : clients) EXPECT_EQ(c->sendsIssued.load(), c->sendCallbacks.load());
}
