// The TCP driver's channels on the completion engine.
#include "messaging/tests/DriverTestSupport.h"
#include "messaging/aio/AsyncSocket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <future>

using namespace drvtest;

namespace {

// Reads an option from the socket itself, so a test can compare what the system applied with the
// text that getOption() reports. Gives -1 if the option cannot be read.
int intOption(int fd, int level, int name) {
    int value = -1;
    socklen_t len = sizeof(value);
    if (::getsockopt(fd, level, name, &value, &len) != 0) return -1;
    return value;
}

// Sends one vector as one message. The driver sends the caller's bytes, so data must live and stay
// unchanged until the send callback has come.
int32_t sendBuffer(tranzodrv::Channel* channel, const std::vector<char>& data, tranzodrv::Handler* handler,
                   void* act, int32_t timeoutMs = 0) {
    const char* buffers[] = {data.data()};
    size_t lengths[] = {data.size()};
    return channel->send(1, buffers, lengths, handler, timeoutMs, act);
}

// Unlike a fixture that starts with a driver, this one has none until a test calls driver(), so
// that the test can first choose a logger or set the environment. rawPeer() needs that call to
// have been made.
class TcpChannelTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The raw peers are closed here and not by the tests. A test that wants its peer gone uses
        // shutdown(), which leaves the descriptor valid; closing it there would make this a second
        // close of a number that might be in use again.
        for (int fd : fds_) ::close(fd);
        if (driver_) driver_->destroy();
    }
    // Overwrites driver_, and TearDown() destroys only the driver stored last, so a test calls
    // this once.
    tranzoTcpDrv::TcpDriver* driver(tranzodrv::Logger* logger = nullptr, int threads = 4) {
        driver_ = makeDriver(threads, logger);
        return driver_;
    }
    // Hands the raw socket back through peer. The fixture keeps a copy for closing, so the test
    // may leave at any failed ASSERT without losing the descriptor.
    tranzodrv::Channel* rawPeer(int& peer) {
        tranzodrv::Channel* channel = connectToRawPeer(driver_, peer);
        if (peer >= 0) fds_.push_back(peer);
        return channel;
    }
    // A driver logging to logger and one channel of it to a raw socket peer.
    tranzodrv::Channel* loggedChannelToRawPeer(int& peer, CaptureLogger& logger) {
        return driver(&logger) ? rawPeer(peer) : nullptr;
    }
    // Handlers outlive the driver, which delivers its last callbacks when destroyed.
    RecordingHandler handlers_[3];
    // A member rather than a local of the test, because the driver may log until TearDown() has
    // destroyed it.
    CaptureLogger logger_;
    tranzoTcpDrv::TcpDriver* driver_ = nullptr;
    std::vector<int> fds_;
};

TEST_F(TcpChannelTest, SplitSendIsOneReceiveOfTenBytesAndEchoes) {
    RecordingHandler &server = handlers_[0], &client = handlers_[1], &connectHandler = handlers_[2];
    ASSERT_NE(nullptr, driver());
    std::string address = loopback(testing_util::freeLoopbackPort());
    tranzodrv::Acceptor* acceptor = driver_->createAcceptor(address.c_str());
    ASSERT_NE(nullptr, acceptor);
    ASSERT_EQ(0, acceptor->accept(&server, 0));

    tranzodrv::Connector* connector = driver_->createConnector();
    tranzodrv::Channel* channel = driver_->createChannel();
    ASSERT_EQ(0, connector->connect(channel, address.c_str(), &connectHandler, 5000));
    ASSERT_TRUE(connectHandler.waitFor(Event::CONNECT, 1));
    ASSERT_EQ(0, connectHandler.events(Event::CONNECT)[0].code);
    ASSERT_TRUE(server.waitFor(Event::ACCEPT, 1));
    tranzodrv::Channel* accepted = server.events(Event::ACCEPT)[0].channel;
    ASSERT_NE(nullptr, accepted);
    EXPECT_EQ(1, dynamic_cast<tranzoTcpDrv::TcpChannel*>(accepted)->accepted());
    EXPECT_EQ(0, dynamic_cast<tranzoTcpDrv::TcpChannel*>(channel)->accepted());

    // An exact receive: it completes when all 10 bytes are there, however many sends they came in.
    char serverBuffer[10];
    ASSERT_EQ(0, accepted->receive(serverBuffer, sizeof(serverBuffer), &server, 0));
    // The act is only a tag that comes back in the send callback. Small integers cast to pointers
    // are enough to tell the sends apart, and nobody dereferences them.
    ASSERT_EQ(0, sendText(channel, "abcd", &client, reinterpret_cast<void*>(1)));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // 4 of the 10 bytes have come, so the receive must still be waiting.
    EXPECT_EQ(0u, server.count(Event::RECEIVE));
    ASSERT_EQ(0, sendText(channel, "efghij", &client, reinterpret_cast<void*>(2)));
    ASSERT_TRUE(server.waitFor(Event::RECEIVE, 1));
    // Leaves time for a wrong second callback, for instance one for each send, before the count is
    // checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<Event> received = server.events(Event::RECEIVE);
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ(0, received[0].code);
    EXPECT_EQ(10u, received[0].length);
    // The bytes land in the caller's own buffer, and the callback returns that same pointer. The
    // buffer therefore has to live until the callback.
    EXPECT_EQ(serverBuffer, received[0].buffer);
    EXPECT_EQ("abcdefghij", received[0].data);

    // Echo it back.
    char clientBuffer[10];
    ASSERT_EQ(0, channel->receive(clientBuffer, sizeof(clientBuffer), &client, 0));
    // One message gathered from two pieces of the same array: 4 bytes from offset 0 and 6 from
    // offset 4, which join up to the 10 bytes received.
    const char* buffers[] = {serverBuffer, serverBuffer + 4};
    size_t lengths[] = {4, 6};
    ASSERT_EQ(0, accepted->send(2, buffers, lengths, &server, 0, reinterpret_cast<void*>(3)));
    ASSERT_TRUE(client.waitFor(Event::RECEIVE, 1));
    EXPECT_EQ("abcdefghij", client.events(Event::RECEIVE)[0].data);
    ASSERT_TRUE(client.waitFor(Event::SEND, 2));
    EXPECT_EQ(reinterpret_cast<void*>(1), client.events(Event::SEND)[0].act);
    EXPECT_EQ(reinterpret_cast<void*>(2), client.events(Event::SEND)[1].act);

    channel->destroy();
    accepted->destroy();
    connector->destroy();
    acceptor->destroy();
    // The first ACCEPT event was the connection; the second is the end caused by destroying the
    // acceptor while it was still accepting.
    ASSERT_TRUE(server.waitFor(Event::ACCEPT, 2));
    EXPECT_EQ(tranzoTcpDrv::ACCEPT_ENDED, server.events(Event::ACCEPT)[1].code);
}

TEST_F(TcpChannelTest, ThreeSendsDuringAWriteLeaveAsOneBatchWithCallbacksInOrder) {
    CaptureLogger& logger = logger_;
    RecordingHandler &handler = handlers_[0];
    int peer = -1;
    tranzodrv::Channel* channel = loggedChannelToRawPeer(peer, logger);
    ASSERT_NE(nullptr, channel);

    // BIG must be more than the socket buffers of both ends can take. As the peer reads nothing
    // yet, the write then stays in flight and later sends have to queue behind it.
    std::vector<char> big(BIG, 'A');
    ASSERT_EQ(0, sendBuffer(channel, big, &handler, reinterpret_cast<void*>(1)));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Checks the precondition of the whole test: if the first write had already ended, the next
    // sends would go out one by one and there would be no batch to see.
    ASSERT_EQ(0u, handler.count(Event::SEND)) << "the first write should still be in flight";
    ASSERT_EQ(0, sendText(channel, "second", &handler, reinterpret_cast<void*>(2)));
    ASSERT_EQ(0, sendText(channel, "third", &handler, reinterpret_cast<void*>(3)));
    ASSERT_EQ(0, sendText(channel, "fourth", &handler, reinterpret_cast<void*>(4)));

    // 17 is the length of the three queued texts: 6 for "second", 5 for "third" and 6 for
    // "fourth".
    std::vector<char> got(BIG + 17);
    // Reading is what lets the first write finish, so it must not start before all three messages
    // are queued.
    ASSERT_TRUE(rawReadAll(peer, got.data(), got.size()));
    EXPECT_EQ(0, std::memcmp(got.data(), big.data(), BIG));
    EXPECT_EQ("secondthirdfourth", std::string(got.data() + BIG, 17));

    ASSERT_TRUE(handler.waitFor(Event::SEND, 4));
    std::vector<Event> sends = handler.events(Event::SEND);
    // Although the three messages share one write, each has its own callback with its own act, in
    // the order of the sends.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)), sends[i].act);
        EXPECT_EQ(0, sends[i].code);
        EXPECT_EQ(channel, sends[i].channel);
    }
    EXPECT_EQ(1u, logger.linesContaining("batch of 3 messages, 17 bytes").size());
    channel->destroy();
}

// Messages queued behind a write go out in batches of whole messages, each
// batch closed once it reaches the transfer limit: the whole queue when all
// but its last message stay below the limit, else split where the limit is
// reached. The bytes and the callbacks keep the send order.
TEST_F(TcpChannelTest, AQueueGoesOutInWholeMessageBatchesClosedAtTheTransferLimit) {
    // The limit is 524288 bytes, as the expected log lines spell out. A message is never cut to
    // fit it, so a batch may run over.
    const size_t LIMIT = tranzoTcpDrv::MAX_TRANSFER;
    struct Case {
        std::vector<size_t> queued;
        std::vector<std::string> batches;  // the log's batch lines, in order
    };
    // Traced by adding whole messages until the sum reaches 524288. Five of 100000 make 500000 and
    // never reach it: one batch. 524287 + 1 reaches it exactly, so a third message goes alone.
    // 300000 is below, so the next is taken whole, giving 600000, and the last goes alone. 524293
    // is over by itself and closes its batch, leaving 7 + 9 = 16 for the next.
    const Case cases[] = {
        {{100000, 100000, 100000, 100000, 100000}, {"batch of 5 messages, 500000 bytes"}},
        {{LIMIT - 1, 1}, {"batch of 2 messages, 524288 bytes"}},
        {{LIMIT - 1, 1, 1}, {"batch of 2 messages, 524288 bytes", "batch of 1 messages, 1 bytes"}},
        {{300000, 300000, 300000}, {"batch of 2 messages, 600000 bytes", "batch of 1 messages, 300000 bytes"}},
        {{LIMIT + 5, 7, 9}, {"batch of 1 messages, 524293 bytes", "batch of 2 messages, 16 bytes"}},
    };
    ASSERT_NE(nullptr, driver(&logger_));
    for (const Case& c : cases) {
        RecordingHandler handler;  // every send of the case ends before the case does
        // All cases share one driver and one logger, so the lines of earlier cases are counted
        // here and passed over later.
        const size_t linesBefore = logger_.linesContaining("batch of ").size();
        int peer = -1;
        tranzodrv::Channel* channel = rawPeer(peer);
        ASSERT_NE(nullptr, channel);

        std::vector<char> big(BIG, 'A');
        ASSERT_EQ(0, sendBuffer(channel, big, &handler, reinterpret_cast<void*>(1)));
        // Every message is built before the first of them is sent: the queue then fills quickly
        // behind the big write, and the containers no longer change once the driver holds
        // addresses into them.
        std::vector<std::vector<char>> messages;
        std::string expected(big.begin(), big.end());
        for (size_t i = 0; i < c.queued.size(); ++i) {
            // Each message repeats a letter of its own, so swapped, lost or doubled messages show
            // in the byte stream.
            messages.emplace_back(c.queued[i], static_cast<char>('a' + i));
            expected.append(messages.back().begin(), messages.back().end());
        }
        for (size_t i = 0; i < messages.size(); ++i)
            ASSERT_EQ(0, sendBuffer(channel, messages[i], &handler, reinterpret_cast<void*>(i + 2)));

        std::string got(expected.size(), '\0');
        // The peer starts reading only after the whole queue is in place. Reading earlier could
        // end the big write too soon and change how the rest is split.
        ASSERT_TRUE(rawReadAll(peer, &got[0], got.size()));
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of text; the
        // case's first batch line identifies it instead.
        EXPECT_TRUE(expected == got) << c.batches[0];
        ASSERT_TRUE(handler.waitFor(Event::SEND, 1 + messages.size()));
        std::vector<Event> sends = handler.events(Event::SEND);
        // The big write has act 1 and the queued message i has act i + 2, so callback i must carry
        // i + 1 throughout.
        for (size_t i = 0; i < sends.size(); ++i) {
            EXPECT_EQ(reinterpret_cast<void*>(i + 1), sends[i].act) << c.batches[0];
            EXPECT_EQ(0, sends[i].code) << c.batches[0];
        }
        std::vector<std::string> batches;
        const std::vector<std::string> lines = logger_.linesContaining("batch of ");
        // Takes only this case's lines, skips one that reports the big write by its size, and cuts
        // off whatever the logger put before "batch of ".
        for (size_t i = linesBefore; i < lines.size(); ++i)
            if (lines[i].find(", " + std::to_string(BIG) + " bytes") == std::string::npos)
                batches.push_back(lines[i].substr(lines[i].find("batch of ")));
        EXPECT_EQ(c.batches, batches);
        channel->destroy();
    }
}

// Messages queued behind a write make a burst: from then on a sender outside
// the engine leaves its writes to a worker. Nothing of the order, the bytes
// or the callbacks may change, also when the channel closes right after.
TEST_F(TcpChannelTest, SendsOfABurstKeepTheirOrderAndCallbacksAlsoWhenTheChannelCloses) {
    RecordingHandler &handler = handlers_[0];
    int peer = -1;
    tranzodrv::Channel* channel = loggedChannelToRawPeer(peer, logger_);
    ASSERT_NE(nullptr, channel);

    std::vector<char> big(BIG, 'B');
    // The big write stalls on the peer that does not read, and the three sends after it queue up;
    // this brings the channel into the state the test is about.
    ASSERT_EQ(0, sendBuffer(channel, big, &handler, reinterpret_cast<void*>(1)));
    for (intptr_t act = 2; act <= 4; ++act) ASSERT_EQ(0, sendText(channel, "q", &handler, reinterpret_cast<void*>(act)));
    std::vector<char> got(BIG + 3);
    ASSERT_TRUE(rawReadAll(peer, got.data(), got.size()));
    ASSERT_TRUE(handler.waitFor(Event::SEND, 4));

    // The burst: many small messages at once (the driver sends the caller's
    // bytes, which stay until the test ends), then a close right after more.
    const int BURST = 2000;
    // All texts are stored before the first is sent. A vector that grows moves its strings, and a
    // short std::string may keep its characters inside the object, so adding texts between the
    // sends could pull the bytes away from under the driver.
    std::vector<std::string> texts;
    std::string expected;
    for (int i = 0; i < BURST; ++i) {
        texts.push_back(std::to_string(i) + ";");
        expected += texts.back();
    }
    for (int i = 0; i < BURST; ++i)
        ASSERT_EQ(0, sendText(channel, texts[i].c_str(), &handler, reinterpret_cast<void*>(static_cast<intptr_t>(5 + i))));
    // Nothing read the peer while the burst was being sent, so the sender had to get 0 for every
    // message without waiting for the other side.
    std::vector<char> burst(expected.size());
    ASSERT_TRUE(rawReadAll(peer, burst.data(), burst.size()));
    EXPECT_EQ(expected, std::string(burst.begin(), burst.end()));
    ASSERT_TRUE(handler.waitFor(Event::SEND, 4 + BURST));
    // A burst costs a few gathered writes, not one per message.
    EXPECT_LT(logger_.linesContaining("batch of ").size(), static_cast<size_t>(BURST));

    // The acts run on without a gap: 1 to 4 for the first four sends, 5 to 2004 for the burst, and
    // 2005 to 2054 for the 50 messages sent just before the close.
    const int LAST = 5 + BURST;
    for (int i = 0; i < 50; ++i) ASSERT_EQ(0, sendText(channel, "z", &handler, reinterpret_cast<void*>(static_cast<intptr_t>(LAST + i))));
    // destroy() does not wait for the 50 sends or drop their callbacks. Each of the 2054 sends
    // must still be answered, some perhaps with the code of the close.
    channel->destroy();
    ASSERT_TRUE(handler.waitFor(Event::SEND, 4 + BURST + 50));
    std::vector<Event> sends = handler.events(Event::SEND);
    ASSERT_EQ(static_cast<size_t>(4 + BURST + 50), sends.size());
    // Set at the first failed callback. A later message must not succeed after that, since its
    // bytes would then have followed a gap in the stream.
    bool failed = false;
    for (size_t i = 0; i < sends.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)), sends[i].act) << "callback " << i;
        // The peer had read everything up to act 2004 before the close, so those sends have to
        // report success; only acts from 2005 on may have failed.
        if (static_cast<int>(i) + 1 < LAST) {
            EXPECT_EQ(0, sends[i].code) << "callback " << i;
            continue;
        }
        // Written before the close, or failed by it, and once failed never written.
        EXPECT_TRUE(sends[i].code == 0 || sends[i].code == -995) << "callback " << i << ": " << sends[i].code;
        if (failed) { EXPECT_EQ(-995, sends[i].code) << "callback " << i; }
        failed = failed || sends[i].code != 0;
    }
    // The messages' busy send side held the channel; with the last callback
    // it let go, and the channel is freed.
    EXPECT_TRUE(eventually([&] { return !logger_.linesContaining("TcpChannel::~TcpChannel()").empty(); }));
}

// Senders on several threads at once, some becoming the send side's owner
// while others queue behind it: every message goes out once, each sender's in
// its order, and every callback comes, each sender's in its order.
TEST_F(TcpChannelTest, SendersOnSeveralThreadsAtOnceLoseNoMessageAndKeepEachOnesOrder) {
    RecordingHandler &handler = handlers_[0];
    ASSERT_NE(nullptr, driver());
    int peer = -1;
    tranzodrv::Channel* channel = rawPeer(peer);
    ASSERT_NE(nullptr, channel);

    const int SENDERS = 4, EACH = 5000;
    // Filled completely before the threads start, so they only read it and the characters passed
    // to the driver stay in place until the callbacks are in.
    std::vector<std::vector<std::string>> texts(SENDERS);
    size_t bytes = 0;
    for (int t = 0; t < SENDERS; ++t)
        for (int i = 0; i < EACH; ++i) {
            texts[t].push_back(std::to_string(t) + ":" + std::to_string(i) + ";");
            bytes += texts[t].back().size();
        }
    // Packs sender and number into one act. Sender 2 with message 3 gives 2 * 5000 + 3 + 1 =
    // 10004; taking 1 off and dividing by 5000 gives sender 2 again. The added 1 keeps the first
    // act from being null.
    auto act = [](int t, int i) { return reinterpret_cast<void*>(static_cast<intptr_t>(t * EACH + i + 1)); };
    std::vector<std::future<int>> senders;
    for (int t = 0; t < SENDERS; ++t)
        senders.push_back(std::async(std::launch::async, [&, t] {
            // Returns the index of the first refused send, so a result of EACH means that all of
            // them were taken.
            for (int i = 0; i < EACH; ++i)
                if (sendText(channel, texts[t][i].c_str(), &handler, act(t, i)) != 0) return i;
            return EACH;
        }));
    // Sized by the exact total of all texts. The peer reads while the senders are still at work,
    // which keeps the channel changing between idle and busy.
    std::vector<char> got(bytes);
    ASSERT_TRUE(rawReadAll(peer, got.data(), got.size()));
    for (auto& sender : senders) EXPECT_EQ(EACH, sender.get());

    // Holds the number expected next from each sender. Messages of different senders may mix in
    // any order, but each must arrive whole and in its own sender's sequence.
    std::vector<int> next(SENDERS, 0);
    std::string all(got.begin(), got.end());
    // Walks messages of the form "2:17;", with the sender before the colon and its number after
    // it. A message torn by another one would break this form or the count.
    for (size_t at = 0; at < all.size();) {
        size_t colon = all.find(':', at), end = all.find(';', at);
        ASSERT_TRUE(colon != std::string::npos && end != std::string::npos) << "at " << at;
        int t = std::atoi(all.c_str() + at), i = std::atoi(all.c_str() + colon + 1);
        ASSERT_TRUE(t >= 0 && t < SENDERS) << "at " << at;
        // The post-increment compares the number with the expected one and moves the expectation
        // on, so a lost, doubled or swapped message fails at its first appearance.
        ASSERT_EQ(next[t]++, i) << "sender " << t;
        at = end + 1;
    }
    ASSERT_TRUE(handler.waitFor(Event::SEND, SENDERS * EACH));
    std::vector<int> called(SENDERS, 0);
    // The callbacks get the same check as the bytes: for each sender the acts must come in sending
    // order, whatever the other senders' callbacks do in between.
    for (const Event& e : handler.events(Event::SEND)) {
        EXPECT_EQ(0, e.code);
        intptr_t n = reinterpret_cast<intptr_t>(e.act) - 1;
        int t = static_cast<int>(n / EACH);
        ASSERT_EQ(act(t, called[t]++), e.act) << "sender " << t;
    }
    channel->destroy();
}

TEST_F(TcpChannelTest, ArgumentAndStateEdgeCases) {
    RecordingHandler &handler = handlers_[0];
    ASSERT_NE(nullptr, driver());
    int peer = -1;
    tranzodrv::Channel* channel = rawPeer(peer);
    ASSERT_NE(nullptr, channel);

    const char* buffers[] = {"x"};
    size_t lengths[] = {1};
    size_t zero[] = {0};
    const char* none[] = {nullptr};
    // Bad arguments give -22 and are refused before anything is queued: no buffers, an empty
    // buffer, a null buffer, and a null act for cancelSend().
    EXPECT_EQ(-22, channel->send(0, buffers, lengths, &handler, 0, reinterpret_cast<void*>(1)));
    EXPECT_EQ(-22, channel->send(1, buffers, zero, &handler, 0, reinterpret_cast<void*>(1)));
    EXPECT_EQ(-22, channel->send(1, none, lengths, &handler, 0, reinterpret_cast<void*>(1)));
    EXPECT_EQ(-22, channel->cancelSend(nullptr));
    // With no receive pending there is nothing to cancel. That is a matter of state, so the code
    // is -9 and not the -22 of a bad argument.
    EXPECT_EQ(-9, channel->cancelReceive());

    // A channel that was never connected.
    tranzodrv::Channel* unconnected = driver_->createChannel();
    char buffer[10];
    // The arguments are good this time; it is the missing connection that gives -9 here and in the
    // calls below.
    EXPECT_EQ(-9, unconnected->send(1, buffers, lengths, &handler, 0, reinterpret_cast<void*>(1)));
    EXPECT_EQ(-9, unconnected->receive(buffer, sizeof(buffer), &handler, 0));
    EXPECT_EQ(-9, unconnected->cancelReceive());
    EXPECT_EQ(-9, unconnected->cancelSend(reinterpret_cast<void*>(1)));
    // An option the driver knows but that has no value reads as an empty text. A name it does not
    // know gives a null pointer instead, so callers have to tell the two apart.
    EXPECT_STREQ("", unconnected->getOption("TCP_NODELAY"));
    unconnected->destroy();

    // One receive at a time; a cancelled receive completes with -995.
    ASSERT_EQ(0, channel->receive(buffer, sizeof(buffer), &handler, 0));
    // The refused call leaves the first receive in place, and the cancel after it still finds that
    // one.
    EXPECT_EQ(-9, channel->receive(buffer, sizeof(buffer), &handler, 0));
    EXPECT_EQ(0, channel->cancelReceive());
    // cancelReceive() returning 0 only says that the cancel was taken. The buffer is free again
    // when the callback has come.
    ASSERT_TRUE(handler.waitFor(Event::RECEIVE, 1));
    EXPECT_EQ(-995, handler.events(Event::RECEIVE)[0].code);
    EXPECT_EQ(buffer, handler.events(Event::RECEIVE)[0].buffer);
    // The failed read closed the socket.
    EXPECT_EQ(-9, channel->send(1, buffers, lengths, &handler, 0, reinterpret_cast<void*>(1)));
    channel->destroy();
}

// A write cannot be cancelled alone without tearing the stream, so the act passed in does not
// select one: the call fails all pending sends and ends the channel's use.
TEST_F(TcpChannelTest, CancelSendCancelsEveryPendingWriteWhateverTheAct) {
    RecordingHandler &handler = handlers_[0];
    ASSERT_NE(nullptr, driver());
    int peer = -1;
    tranzodrv::Channel* channel = rawPeer(peer);
    ASSERT_NE(nullptr, channel);
    std::vector<char> big(BIG, 'B');
    ASSERT_EQ(0, sendBuffer(channel, big, &handler, reinterpret_cast<void*>(1)));
    ASSERT_EQ(0, sendText(channel, "two", &handler, reinterpret_cast<void*>(2)));
    ASSERT_EQ(0, sendText(channel, "three", &handler, reinterpret_cast<void*>(3)));
    // None of the sends has the act 12345, yet the call returns 0 and ends the write in flight as
    // well as the two queued ones.
    EXPECT_EQ(0, channel->cancelSend(reinterpret_cast<void*>(12345)));
    ASSERT_TRUE(handler.waitFor(Event::SEND, 3));
    std::vector<Event> sends = handler.events(Event::SEND);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)), sends[i].act);
        EXPECT_EQ(-995, sends[i].code);
    }
    // The cancel has closed the socket, so a later send is refused in the call itself and gets no
    // callback of its own.
    EXPECT_EQ(-9, sendText(channel, "late", &handler, reinterpret_cast<void*>(4)));
    channel->destroy();
}

TEST_F(TcpChannelTest, OptionsKeepAliveNoDelayAndBufferSizes) {
    ASSERT_NE(nullptr, driver());
    int peer = -1;
    tranzodrv::Channel* channel = rawPeer(peer);
    ASSERT_NE(nullptr, channel);
    // The raw descriptor lets the test ask the system what was set, next to the text the channel
    // reports.
    int fd = dynamic_cast<tranzoTcpDrv::TcpChannel*>(channel)->handle();
    ASSERT_GE(fd, 0);

    // Opened with keep-alive, no-delay and the default sizes.
    EXPECT_EQ(1, intOption(fd, SOL_SOCKET, SO_KEEPALIVE));
    EXPECT_EQ(1, intOption(fd, IPPROTO_TCP, TCP_NODELAY));
    EXPECT_STREQ("1", channel->getOption("TCP_NODELAY"));
    // These are the texts the channel keeps, not sizes read back from the system, which may round
    // or enlarge what it is given.
    EXPECT_STREQ("65535", channel->getOption("TCP_SEND_BUFFER_SIZE"));
    EXPECT_STREQ("65535", channel->getOption("TCP_RECV_BUFFER_SIZE"));
    EXPECT_STREQ("", channel->getOption("TCP_KEEP_ALIVE_TIME"));

    // 179 is refused and 180 accepted, so the lower bound lies exactly at 180. A refused value
    // must leave the stored text as it was, here still empty.
    EXPECT_FALSE(channel->option("TCP_KEEP_ALIVE_TIME", "179"));
    EXPECT_STREQ("", channel->getOption("TCP_KEEP_ALIVE_TIME"));
    EXPECT_TRUE(channel->option("TCP_KEEP_ALIVE_TIME", "180"));
    EXPECT_EQ(1, intOption(fd, SOL_SOCKET, SO_KEEPALIVE));
    // The value goes to the system as the idle time before the first probe, in seconds; the gap
    // between probes is set to 1 second along with it.
    EXPECT_EQ(180, intOption(fd, IPPROTO_TCP, TCP_KEEPIDLE));
    EXPECT_EQ(1, intOption(fd, IPPROTO_TCP, TCP_KEEPINTVL));
    EXPECT_STREQ("180", channel->getOption("TCP_KEEP_ALIVE_TIME"));

    // A switch takes "0" or "1" and refuses another number rather than treating it as on.
    EXPECT_FALSE(channel->option("TCP_NODELAY", "2"));
    EXPECT_TRUE(channel->option("TCP_NODELAY", "0"));
    EXPECT_EQ(0, intOption(fd, IPPROTO_TCP, TCP_NODELAY));
    EXPECT_FALSE(channel->option("TCP_SEND_BUFFER_SIZE", "1024"));
    EXPECT_FALSE(channel->option("TCP_RECV_BUFFER_SIZE", "abc"));
    EXPECT_TRUE(channel->option("TCP_RECV_BUFFER_SIZE", "262144"));
    // Compared with "at least" because Linux reports more than was asked for: it doubles the size
    // to make room for its own bookkeeping.
    EXPECT_GE(intOption(fd, SOL_SOCKET, SO_RCVBUF), 262144);

    // An empty, null or unknown name is answered with false and does not disturb the channel.
    EXPECT_FALSE(channel->option("", "1"));
    EXPECT_FALSE(channel->option(nullptr, "1"));
    EXPECT_FALSE(channel->option("TCP_UNKNOWN", "1"));
    EXPECT_EQ(nullptr, channel->getOption("TCP_UNKNOWN"));
    channel->destroy();
}

TEST_F(TcpChannelTest, SendBufferSizeFromTheEnvironmentWinsWhileGetOptionKeepsTheText) {
    ::setenv("TRANZODRV_TCP_SEND_BUFFER_SIZE", "131072", 1);
    ::setenv("TRANZODRV_TCP_NODELAY", "0", 1);
    ::setenv("TRANZODRV_TCP_KEEPALIVE_TIME", "200", 1);
    // Created between setting and removing the variables, so it has to read them while it is being
    // made. They are removed before the first ASSERT, since a failed one would otherwise leave
    // them to the other tests in this process.
    tranzoTcpDrv::TcpDriver* d = driver();
    ::unsetenv("TRANZODRV_TCP_SEND_BUFFER_SIZE");
    ::unsetenv("TRANZODRV_TCP_NODELAY");
    ::unsetenv("TRANZODRV_TCP_KEEPALIVE_TIME");
    ASSERT_NE(nullptr, d);
    int peer = -1;
    tranzodrv::Channel* channel = rawPeer(peer);
    ASSERT_NE(nullptr, channel);
    int fd = dynamic_cast<tranzoTcpDrv::TcpChannel*>(channel)->handle();

    // Opened with no-delay off and the keep-alive time of the environment.
    EXPECT_EQ(0, intOption(fd, IPPROTO_TCP, TCP_NODELAY));
    EXPECT_EQ(200, intOption(fd, IPPROTO_TCP, TCP_KEEPIDLE));
    EXPECT_STREQ("200", channel->getOption("TCP_KEEP_ALIVE_TIME"));

    // Without the variable, 1024 is refused as too small. Here the call succeeds and the socket
    // gets at least the 131072 of the environment, while getOption() answers with the 1024 that
    // was passed.
    EXPECT_TRUE(channel->option("TCP_SEND_BUFFER_SIZE", "1024"));
    EXPECT_GE(intOption(fd, SOL_SOCKET, SO_SNDBUF), 131072);
    EXPECT_STREQ("1024", channel->getOption("TCP_SEND_BUFFER_SIZE"));
    // The variable wins over a refused value too; the text stays the one given.
    EXPECT_TRUE(channel->option("TCP_KEEP_ALIVE_TIME", "10"));
    // The 10 is answered with true but leaves no trace in the text, which still shows the 200 the
    // channel was opened with.
    EXPECT_STREQ("200", channel->getOption("TCP_KEEP_ALIVE_TIME"));
    channel->destroy();
}

TEST_F(TcpChannelTest, PeerClosingDuringAReadGivesMinus10057) {
    RecordingHandler &handler = handlers_[0];
    ASSERT_NE(nullptr, driver());
    int peer = -1;
    tranzodrv::Channel* channel = rawPeer(peer);
    ASSERT_NE(nullptr, channel);
    // The receive asks for 16 bytes and only 5 will come, so it is still waiting when the peer
    // goes away.
    char buffer[16];
    ASSERT_EQ(0, channel->receive(buffer, sizeof(buffer), &handler, 0));
    ASSERT_TRUE(rawWriteAll(peer, "12345", 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0u, handler.count(Event::RECEIVE));
    ::shutdown(peer, SHUT_RDWR);
    ASSERT_TRUE(handler.waitFor(Event::RECEIVE, 1));
    EXPECT_EQ(-10057, handler.events(Event::RECEIVE)[0].code);
    // On failure the length is the one asked for, 16, and not the 5 bytes that had arrived. A
    // handler must look at the code before it relies on the length.
    EXPECT_EQ(16u, handler.events(Event::RECEIVE)[0].length);
    channel->destroy();
}

TEST_F(TcpChannelTest, ReceiveTimeOutGivesMinus995ClosesTheSocketAndEndsThePendingSend) {
    RecordingHandler &handler = handlers_[0];
    ASSERT_NE(nullptr, driver());
    int peer = -1;
    tranzodrv::Channel* channel = rawPeer(peer);
    ASSERT_NE(nullptr, channel);
    std::vector<char> big(BIG, 'C');
    // The peer never reads, so this send is still in flight when the receive runs out of time.
    ASSERT_EQ(0, sendBuffer(channel, big, &handler, reinterpret_cast<void*>(7)));
    char buffer[10];
    auto start = Clock::now();
    ASSERT_EQ(0, channel->receive(buffer, sizeof(buffer), &handler, 100));
    ASSERT_TRUE(handler.waitFor(Event::RECEIVE, 1));
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // The lower bound, a little under the 100 ms asked for, shows that the time-out was waited
    // for; the upper one, far above it, catches a receive that hangs without failing on a slow
    // machine.
    EXPECT_GE(elapsed, 90);
    EXPECT_LT(elapsed, 3000);
    EXPECT_EQ(-995, handler.events(Event::RECEIVE)[0].code);
    // The send had no time-out of its own. It ends because the receive's time-out closes the
    // socket both share, so one late receive costs the whole channel.
    ASSERT_TRUE(handler.waitFor(Event::SEND, 1));
    EXPECT_EQ(-995, handler.events(Event::SEND)[0].code);
    EXPECT_EQ(reinterpret_cast<void*>(7), handler.events(Event::SEND)[0].act);
    // The closed channel reports -1 as its descriptor and refuses further receives, but the object
    // is still valid and must be destroyed.
    EXPECT_EQ(-1, dynamic_cast<tranzoTcpDrv::TcpChannel*>(channel)->handle());
    EXPECT_EQ(-9, channel->receive(buffer, sizeof(buffer), &handler, 0));
    channel->destroy();
}

TEST_F(TcpChannelTest, ReceiveWithinItsTimeOutCompletes) {
    RecordingHandler &handler = handlers_[0];
    ASSERT_NE(nullptr, driver());
    int peer = -1;
    tranzodrv::Channel* channel = rawPeer(peer);
    ASSERT_NE(nullptr, channel);
    char buffer[4];
    ASSERT_EQ(0, channel->receive(buffer, sizeof(buffer), &handler, 2000));
    ASSERT_TRUE(rawWriteAll(peer, "wxyz", 4));
    ASSERT_TRUE(handler.waitFor(Event::RECEIVE, 1));
    // The four bytes come well within the 2000 ms, so the receive ends with 0 and its data, and
    // the socket stays open.
    EXPECT_EQ(0, handler.events(Event::RECEIVE)[0].code);
    EXPECT_EQ("wxyz", handler.events(Event::RECEIVE)[0].data);
    // The timer went with the receive: nothing fires later.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(1u, handler.count(Event::RECEIVE));
    EXPECT_GE(dynamic_cast<tranzoTcpDrv::TcpChannel*>(channel)->handle(), 0);
    channel->destroy();
}

// Fault mend: an exact read longer than one transfer piece let its first
// piece spill into the read-ahead buffer and then read on into its own room,
// so the spilled bytes went missing from it and came first in the next read.
TEST_F(TcpChannelTest, AReadLongerThanOnePieceKeepsItsBytesInOrder) {
    RecordingHandler &handler = handlers_[0];
    ASSERT_NE(nullptr, driver());
    int peer = -1;
    tranzodrv::Channel* channel = rawPeer(peer);
    ASSERT_NE(nullptr, channel);
    // Three full pieces and 1000 bytes more, so the read has to go through several transfers and
    // ends on a partial one. The 8 extra bytes are for the second read.
    const size_t length = 3 * aio::AsyncSocket::MAX_TRANSFER + 1000;
    std::string bytes(length + 8, '\0');
    // Neighbouring bytes differ: i = 0, 1, 2 gives 0, 30 and 61. Bytes that are shifted or left
    // out therefore show up in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 8);
    // All of it waits in the socket before the reads are asked for.
    auto writer = std::async(std::launch::async, [&] { return rawWriteAll(peer, bytes.data(), bytes.size()); });
    // The write runs on a thread of its own because it may block once the socket buffers are full.
    // The pause lets the bytes pile up, so that the first transfer finds more than it asked for.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<char> first(length), second(8);
    ASSERT_EQ(0, channel->receive(first.data(), first.size(), &handler, 0));
    ASSERT_TRUE(handler.waitFor(Event::RECEIVE, 1));
    // Reads what directly follows the first message. Bytes the first read had wrongly left in the
    // read-ahead buffer would turn up here.
    ASSERT_EQ(0, channel->receive(second.data(), second.size(), &handler, 0));
    ASSERT_TRUE(handler.waitFor(Event::RECEIVE, 2));
    EXPECT_TRUE(writer.get());
    const std::vector<Event> received = handler.events(Event::RECEIVE);
    // Compared as a truth value, so that a failure does not print the whole of the long message.
    EXPECT_TRUE(received[0].data == bytes.substr(0, length));
    EXPECT_EQ(bytes.substr(length), received[1].data);
    channel->destroy();
}

// Fault mend: the send callbacks of a closing channel ran while the send lock
// was held, so a handler that takes a proxy lock deadlocked against a thread
// that sends while holding that proxy lock.
TEST_F(TcpChannelTest, SendCallbacksOfAClosingChannelRunWithoutTheSendLock) {
    RecordingHandler &handler = handlers_[0];
    ASSERT_NE(nullptr, driver());
    int peer = -1;
    tranzodrv::Channel* channel = rawPeer(peer);
    ASSERT_NE(nullptr, channel);
    // sendLockFree() is reached through the TCP class, so the channel is cast once here for use in
    // the callback.
    tranzoTcpDrv::TcpChannel* tcp = dynamic_cast<tranzoTcpDrv::TcpChannel*>(channel);

    std::mutex proxyLock;
    std::atomic<bool> inQueuedCallback{false};
    std::atomic<int> lockFreeSeen{-1};
    // Runs inside the callback of the queued send only; the big send's callback returns at once.
    // The lambda refers to locals of this test and must be taken off the handler before they go.
    handler.onSend = [&](void* act, int32_t, tranzodrv::Channel*) {
        if (act != reinterpret_cast<void*>(2)) return;
        // Seen from another thread, the send lock must be free here.
        lockFreeSeen = std::async(std::launch::async, [tcp] { return tcp->sendLockFree(); }).get() ? 1 : 0;
        // Set before asking for proxyLock, because the test thread holds that lock while it waits
        // for this flag.
        inQueuedCallback = true;
        std::lock_guard<std::mutex> guard(proxyLock);  // the proxy's lock
    };
    std::vector<char> big(BIG, 'D');
    ASSERT_EQ(0, sendBuffer(channel, big, &handler, reinterpret_cast<void*>(1)));
    ASSERT_EQ(0, sendText(channel, "queued", &handler, reinterpret_cast<void*>(2)));

    // Kept outside the block so that the result is checked after the proxy lock has been given
    // back.
    int32_t late;
    {
        Watchdog watchdog(20, "a send while a closing channel delivers its callbacks");
        // Taken before the cancel, so the queued send's callback is sure to get stuck on it. That
        // recreates the dangerous moment: one thread in a callback wanting the proxy lock, another
        // holding it and calling into the channel.
        std::unique_lock<std::mutex> proxy(proxyLock);
        ASSERT_EQ(0, channel->cancelSend(reinterpret_cast<void*>(1)));  // closes the channel
        // The callback is now under way and about to wait for proxyLock. If it held the send lock
        // at this point, the send that follows would never return.
        ASSERT_TRUE(eventually([&] { return inQueuedCallback.load(); }));
        // The sending thread, holding the proxy lock, sends on the channel.
        late = sendText(channel, "late", &handler, reinterpret_cast<void*>(3));
        // The channel is closed, so both calls are refused with -9. What counts more is that they
        // return at all while the callback is blocked.
        EXPECT_EQ(-9, channel->cancelSend(reinterpret_cast<void*>(3)));
    }
    EXPECT_EQ(-9, late);
    EXPECT_EQ(1, lockFreeSeen.load());
    // The second callback can finish only now that the block's end has released proxyLock.
    ASSERT_TRUE(handler.waitFor(Event::SEND, 2));
    EXPECT_EQ(-995, handler.events(Event::SEND)[1].code);
    channel->destroy();
    // The lambda must not outlive the locals it refers to, while the handler belongs to the
    // fixture and stays until after TearDown().
    handler.onSend = nullptr;
}

TEST_F(TcpChannelTest, EveryDescriptorIsCloseOnExec) {
    RecordingHandler &server = handlers_[0], &connectHandler = handlers_[1];
    ASSERT_NE(nullptr, driver());
    std::string address = loopback(testing_util::freeLoopbackPort());
    tranzodrv::Acceptor* acceptor = driver_->createAcceptor(address.c_str());
    ASSERT_EQ(0, acceptor->accept(&server, 0));
    tranzodrv::Connector* connector = driver_->createConnector();
    tranzodrv::Channel* channel = driver_->createChannel();
    ASSERT_EQ(0, connector->connect(channel, address.c_str(), &connectHandler, 0));
    ASSERT_TRUE(connectHandler.waitFor(Event::CONNECT, 1));
    ASSERT_TRUE(server.waitFor(Event::ACCEPT, 1));
    tranzodrv::Channel* accepted = server.events(Event::ACCEPT)[0].channel;
    // One descriptor comes from connecting and the other from accepting, two separate ways to
    // create a socket, so each has to set the flag for itself. Without it, a program started by
    // this process would inherit the connection.
    for (int fd : {dynamic_cast<tranzoTcpDrv::TcpChannel*>(channel)->handle(),
                   dynamic_cast<tranzoTcpDrv::TcpChannel*>(accepted)->handle()}) {
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    }
    channel->destroy();
    accepted->destroy();
    connector->destroy();
    acceptor->destroy();
}

TEST_F(TcpChannelTest, DestroyWithPendingOperationsCompletesThemAndFreesTheChannel) {
    RecordingHandler &handler = handlers_[0];
    ASSERT_NE(nullptr, driver());
    int peer = -1;
    tranzodrv::Channel* channel = rawPeer(peer);
    ASSERT_NE(nullptr, channel);
    std::vector<char> big(BIG, 'E');
    // Both this buffer and big are used by the driver until the callbacks come, so the waits below
    // also keep the function from returning too early.
    char buffer[8];
    ASSERT_EQ(0, channel->receive(buffer, sizeof(buffer), &handler, 0));
    ASSERT_EQ(0, sendBuffer(channel, big, &handler, reinterpret_cast<void*>(1)));
    ASSERT_EQ(0, sendText(channel, "x", &handler, reinterpret_cast<void*>(2)));
    // Three operations are open at this point: a receive, a write in flight and a message queued
    // behind it. The channel pointer must not be used again, but all three callbacks still come.
    channel->destroy();
    ASSERT_TRUE(handler.waitFor(Event::SEND, 2));
    ASSERT_TRUE(handler.waitFor(Event::RECEIVE, 1));
    EXPECT_EQ(-995, handler.events(Event::RECEIVE)[0].code);
    // Being ended by the close does not change the order: the write in flight is answered before
    // the message queued behind it.
    EXPECT_EQ(reinterpret_cast<void*>(1), handler.events(Event::SEND)[0].act);
    EXPECT_EQ(reinterpret_cast<void*>(2), handler.events(Event::SEND)[1].act);
    EXPECT_EQ(-995, handler.events(Event::SEND)[1].code);
}

TEST_F(TcpChannelTest, ReceiveAvailableTakesWhatCameAtMostItsLengthAndEndsWithThePeer) {
    RecordingHandler& handler = handlers_[0];
    ASSERT_NE(nullptr, driver());
    int peer = -1;
    tranzodrv::Channel* channel = rawPeer(peer);
    ASSERT_NE(nullptr, channel);
    char buffer[100];
    // Completes with whatever has arrived, at least one byte and at most the buffer's length,
    // where receive() would wait for all 100.
    ASSERT_EQ(0, channel->receiveAvailable(buffer, sizeof(buffer), &handler, 0));
    // Both kinds of receive share the one slot, so neither may start while the other is pending.
    EXPECT_EQ(-9, channel->receiveAvailable(buffer, sizeof(buffer), &handler, 0));  // one receive at a time
    EXPECT_EQ(-9, channel->receive(buffer, sizeof(buffer), &handler, 0));
    ASSERT_TRUE(rawWriteAll(peer, "12345", 5));
    ASSERT_TRUE(handler.waitFor(Event::RECEIVE, 1));
    EXPECT_EQ(0, handler.events(Event::RECEIVE)[0].code);
    // Here the length is the number of bytes that came, 5, and not the 100 offered, so the handler
    // has to go by it.
    EXPECT_EQ(5u, handler.events(Event::RECEIVE)[0].length);
    EXPECT_EQ("12345", handler.events(Event::RECEIVE)[0].data);

    // More than the buffer holds: pieces of at most its length, in order,
    // and an exact receive goes on where they ended.
    std::string sent;
    for (int i = 0; i < 250; ++i) sent += static_cast<char>('a' + i % 26);
    ASSERT_TRUE(rawWriteAll(peer, sent.data(), sent.size()));
    std::string got;
    // Counts the RECEIVE events expected so far. One has been recorded already, and each further
    // receive raises the number before waiting for it.
    size_t events = 1;
    // How the bytes are split is up to the network. Two full pieces of 100 leave 50 for the exact
    // receive, and shorter pieces only mean more rounds.
    while (got.size() < 200) {
        ASSERT_EQ(0, channel->receiveAvailable(buffer, sizeof(buffer), &handler, 0));
        ASSERT_TRUE(handler.waitFor(Event::RECEIVE, ++events));
        const Event piece = handler.events(Event::RECEIVE).back();
        ASSERT_EQ(0, piece.code);
        ASSERT_GE(100u, piece.length);
        got += piece.data;
    }
    // Switching from one kind of receive to the other must not lose bytes: this one asks for
    // exactly what is left of the 250.
    ASSERT_EQ(0, channel->receive(buffer, 250 - got.size(), &handler, 0));
    ASSERT_TRUE(handler.waitFor(Event::RECEIVE, ++events));
    got += handler.events(Event::RECEIVE).back().data;
    EXPECT_EQ(sent, got);

    // Everything sent has been taken, so this receive has nothing to deliver and is still pending
    // when the peer shuts down; it then ends with the same -10057 as an exact receive.
    ASSERT_EQ(0, channel->receiveAvailable(buffer, sizeof(buffer), &handler, 0));
    ::shutdown(peer, SHUT_RDWR);
    ASSERT_TRUE(handler.waitFor(Event::RECEIVE, ++events));
    EXPECT_EQ(-10057, handler.events(Event::RECEIVE).back().code);
    channel->destroy();
}

}  // namespace
