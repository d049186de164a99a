/*
 * Drives a messaging channel through its public calls while a raw socket plays the peer, so that
 * both the bytes on the wire and the callbacks can be checked. The usual path is to serve as "srv"
 * with bindings made inside accept_CB, connect a peer that has done the handshake, and take the
 * accepted channel from the recorded ACCEPT event. Callbacks come from other threads, so a test
 * waits for a number of recorded events before it looks at them. The accepting recorder normally
 * holds a reference on the channel, which the test must give back with release or destroy; several
 * tests depend on exactly when that happens.
 */
#include "messaging/core/Channel.h"
#include "messaging/tests/CoreFixture.h"
#include "testing/Eventually.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <ace/Malloc_Allocator.h>
#include <ace/Message_Block.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include <string>
#include <thread>
#include <vector>

namespace {

using coretest::Event;
using coretest::frame;
using coretest::header;
using coretest::LogCollector;
using coretest::RawSocket;
using coretest::RecorderRef;
using tranzo::typeHash;

// A channel that was never connected needs no driver.
TEST(UnconnectedChannelTest, SendIsRefusedAndClosingChangesNothing) {
    tranzo::Channel* channel = new tranzo::Channel("me", nullptr);
    RecorderRef handler;
    ACE_Message_Block* body = coretest::block("x");
    // With no driver there is no connection to write to, so the send is refused at once. The
    // refusal leaves the body to the caller, whose own release below is still due.
    EXPECT_EQ(-9, channel->send("T::a", body, handler.get(), nullptr, 0));
    body->release();
    // The code 0 asks for no close and succeeds even here, while a real close code fails because
    // there is no connection to end.
    EXPECT_EQ(0, channel->close(0));
    EXPECT_EQ(-1, channel->close(-1));
    EXPECT_EQ(-1, channel->cancelSend(&handler));
    // A refused send is reported by its return value alone; a send_CB as well would make the
    // caller handle the same failure twice.
    EXPECT_EQ(0, handler->count(Event::SEND));
    EXPECT_EQ(0, channel->destroy());
}

TEST(UnconnectedChannelTest, BindingsAreKeyedByTheTypeHash) {
    tranzo::Channel* channel = new tranzo::Channel("me", nullptr);
    RecorderRef first, second;
    // "AQ" and "BA" have the same hash.
    ASSERT_EQ(typeHash("AQ"), typeHash("BA"));
    EXPECT_EQ(0, channel->receive("AQ", first.get(), 0));
    // The table has one place per hash, so a second binding is refused both under the colliding
    // name and under the very name that holds the place.
    EXPECT_EQ(-61008, channel->receive("BA", second.get(), 0));
    EXPECT_EQ(-61008, channel->receive("AQ", second.get(), 0));
    // A refused binding takes no reference on its handler: second has just the test's own, first
    // has the test's and the binding's.
    EXPECT_EQ(1, second->references());
    EXPECT_EQ(2, first->references());
    EXPECT_EQ(0, channel->cancelReceive("BA"));  // the same key
    EXPECT_EQ(1, first->references());
    // The binding is already gone, removed under the other name, so there is nothing left to
    // cancel under this one.
    EXPECT_EQ(-1, channel->cancelReceive("AQ"));
    EXPECT_EQ(0, channel->receive("BA", second.get(), 0));
    EXPECT_EQ(0, channel->destroy());
    // Deleting the channel released the binding without a call.
    EXPECT_EQ(1, second->references());
    // Deleting the channel differs from closing a connected one, where each bound handler gets a
    // last receive_CB with the close code and no body.
    EXPECT_EQ(0u, second->count(Event::RECEIVE));
}

class ChannelTest : public coretest::CoreFixture {
protected:
    // Serves as "srv"; every accepted channel is kept and gets the given
    // bindings inside accept_CB, before any message can arrive.
    void serveWithBindings(std::vector<std::pair<std::string, coretest::Recorder*>> bindings) {
        // The list is captured by value because the call runs when a peer connects, after this
        // function has returned. The recorders in it are plain pointers and must still exist then.
        accepted->onChannel = [bindings](tranzo::Channel* channel) {
            for (const auto& binding : bindings)
                EXPECT_EQ(0, channel->receive(binding.first.c_str(), binding.second, 0));
        };
        // Serving starts after onChannel is set, so that no peer can be accepted without its
        // bindings.
        serve("srv", accepted.get());
    }
    // The index follows the order of acceptance, so 0 is the first peer. Call it once that peer's
    // ACCEPT is recorded, since at() throws for an index not reached yet.
    tranzo::Channel* acceptedChannel(size_t index = 0) { return accepted->events(Event::ACCEPT).at(index).channel; }

    // Given true, the recorder keeps a reference on each channel it accepts. Without it the
    // channel would close as soon as accept_CB returned.
    RecorderRef accepted{true};
    RecorderRef messages;
};

TEST_F(ChannelTest, FramesArriveAtTheHandlerBoundToTheirType) {
    RecorderRef others;
    serveWithBindings({{"T::a", messages.get()}, {"T::b", others.get()}});
    RawSocket peer(handshakenPeer("peer", accepted.get()));
    EXPECT_EQ("peer", accepted->events(Event::ACCEPT)[0].text);

    // Two frames in one write, then the other byte orders.
    ASSERT_TRUE(coretest::writeAll(peer.fd, frame(typeHash("T::a"), "one") + frame(typeHash("T::a"), "two")));
    ASSERT_TRUE(coretest::writeAll(peer.fd, frame(typeHash("T::b"), "big", true)));
    // The header and the body are joined by hand here, so the length 6 must match the size of
    // "little"; a wrong one would shift where the next frame starts.
    ASSERT_TRUE(coretest::writeAll(peer.fd, header(0, 6, typeHash("T::b"), false, 2) + "little"));
    // Each recorder counts its own events, so both are waited for. Order is checked within one
    // recorder, not between the two.
    ASSERT_TRUE(messages->waitFor(Event::RECEIVE, 2));
    ASSERT_TRUE(others->waitFor(Event::RECEIVE, 2));
    const auto a = messages->events(Event::RECEIVE);
    const auto b = others->events(Event::RECEIVE);
    EXPECT_EQ("T::a", a[0].text);
    EXPECT_EQ("one", a[0].body);
    EXPECT_EQ("two", a[1].body);
    EXPECT_EQ("T::b", b[0].text);
    EXPECT_EQ("big", b[0].body);
    EXPECT_EQ("little", b[1].body);
    // The code 0 marks a message; a close comes through the same callback with a negative code and
    // no body.
    EXPECT_EQ(0, a[1].code);
    EXPECT_EQ(acceptedChannel(), a[0].channel);
    acceptedChannel()->destroy();
}

// The read loop reads what came and hands on every whole frame of it: frames
// packed together, split anywhere (inside a header, inside a body), smaller
// and larger than what one read takes, and one larger than a body piece;
// a refused header behind good frames still closes after them.
TEST_F(ChannelTest, FramesPackedOrSplitAnywhereArriveWholeAndInOrder) {
    serveWithBindings({{"T::a", messages.get()}});
    RawSocket peer(handshakenPeer("peer", accepted.get()));
    // A frame is a 16 byte header and the body, so a body of 16 * 1024 - 16 = 16368 bytes makes a
    // frame of exactly 16384. The sizes around 16 and 32 KiB thus put the end of a frame or of a
    // body on such a limit or just beside it.
    const size_t sizes[] = {1, 3, 1000, 16 * 1024 - 16, 16 * 1024, 16 * 1024 + 5, 32 * 1024 - 16, 32 * 1024, 32 * 1024 + 5, 40000, 1, 1536 * 1024, 7, 2};
    std::vector<std::string> bodies;
    std::string stream;
    // The 14 sizes are gone through three times, which gives 42 frames, so the large body is also
    // followed by small ones.
    for (size_t i = 0; i < 3 * (sizeof(sizes) / sizeof(sizes[0])); ++i) {
        std::string body(sizes[i % (sizeof(sizes) / sizeof(sizes[0]))], ' ');
        // The letters depend on the frame and on the position: frame 0 starts with 'a', frame 1
        // with 'h'. Bytes that are shifted, or taken from a neighbouring frame, therefore show in
        // the comparison.
        for (size_t j = 0; j < body.size(); ++j) body[j] = static_cast<char>('a' + (i * 7 + j) % 26);
        bodies.push_back(body);
        stream += frame(typeHash("T::a"), body);
    }
    stream += coretest::header(0, 0, typeHash("T::a"));  // refused: closes after the frames before it
    // The first third in one write, the rest in pieces of changing sizes.
    const size_t pieces[] = {1, 15, 17, 1000, 4096, 16385, 70000, 2, 300000};
    // One round of frames is 1761536 bytes and the whole stream 5284624, so this cut is at
    // 1761541: five bytes into the header of the 15th frame.
    size_t at = stream.size() / 3;
    ASSERT_TRUE(coretest::writeAll(peer.fd, stream.substr(0, at)));
    for (size_t k = 0; at < stream.size(); ++k) {
        // The last piece is cut down to what is left of the stream.
        const size_t piece = std::min(pieces[k % (sizeof(pieces) / sizeof(pieces[0]))], stream.size() - at);
        ASSERT_TRUE(coretest::writeAll(peer.fd, stream.substr(at, piece)));
        at += piece;
    }
    // One more event than there are frames: the refused header closes the connection, and the
    // close reaches the handler through receive_CB too.
    ASSERT_TRUE(messages->waitFor(Event::RECEIVE, bodies.size() + 1));
    const auto received = messages->events(Event::RECEIVE);
    ASSERT_EQ(bodies.size() + 1, received.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        EXPECT_EQ(0, received[i].code) << i;
        // Compared inside EXPECT_TRUE so that a failure names the frame and its size instead of
        // printing bodies of up to 1.5 MiB.
        EXPECT_TRUE(received[i].body == bodies[i]) << "frame " << i << " of " << bodies[i].size() << " bytes";
    }
    EXPECT_EQ(-1, received.back().code);
    EXPECT_FALSE(received.back().hasBody);
    EXPECT_TRUE(coretest::waitForClose(peer.fd));
    // The refused header has already closed the connection, so only the recorder's reference is
    // left to give back.
    acceptedChannel()->release();
}

TEST_F(ChannelTest, UnboundTypesAreDroppedAndTheConnectionGoesOn) {
    serveWithBindings({{"T::a", messages.get()}});
    RawSocket peer(handshakenPeer("peer", accepted.get()));
    LogCollector log("tranzo.Channel", log4cxx::Level::getDebug());
    // The unbound frame goes first in the same write: "kept" can arrive whole only if the body of
    // the dropped frame was skipped to its exact end.
    ASSERT_TRUE(coretest::writeAll(peer.fd, frame(typeHash("X::y"), "lost") + frame(typeHash("T::a"), "kept")));
    ASSERT_TRUE(messages->waitFor(Event::RECEIVE, 1));
    EXPECT_EQ("kept", messages->events(Event::RECEIVE)[0].body);
    EXPECT_TRUE(
        log.contains("DEBUG", "Channel::receive_CB() : debug - nobody registered for message with identifier = " +
                                  std::to_string(typeHash("X::y"))));

    // After cancelReceive the type's messages are dropped the same way.
    ASSERT_EQ(0, acceptedChannel()->cancelReceive("T::a"));
    RecorderRef later;
    ASSERT_TRUE(coretest::writeAll(peer.fd, frame(typeHash("T::a"), "dropped")));
    // Frames are handed on in the order they came, so once "after" has arrived, "dropped" has been
    // dealt with. That makes the count below final without a pause.
    ASSERT_EQ(0, acceptedChannel()->receive("T::b", later.get(), 0));
    ASSERT_TRUE(coretest::writeAll(peer.fd, frame(typeHash("T::b"), "after")));
    ASSERT_TRUE(later->waitFor(Event::RECEIVE, 1));
    EXPECT_EQ(1u, messages->count(Event::RECEIVE));
    acceptedChannel()->destroy();
}

TEST_F(ChannelTest, CollidingNamesReachTheFirstBindingUnderItsName) {
    serveWithBindings({{"AQ", messages.get()}});
    RawSocket peer(handshakenPeer("peer", accepted.get()));
    RecorderRef second;
    EXPECT_EQ(-61008, acceptedChannel()->receive("BA", second.get(), 0));
    ASSERT_TRUE(coretest::writeAll(peer.fd, frame(typeHash("BA"), "ba") + frame(typeHash("AQ"), "aq")));
    ASSERT_TRUE(messages->waitFor(Event::RECEIVE, 2));
    // A frame carries the hash and not the name, so the handler is told the name given when the
    // binding was made, even for the frame sent as "BA".
    for (const Event& event : messages->events(Event::RECEIVE)) EXPECT_EQ("AQ", event.text);
    EXPECT_EQ(0u, second->count(Event::RECEIVE));
    acceptedChannel()->destroy();
}

TEST_F(ChannelTest, RefusedHeadersCloseTheConnection) {
    // One refused header each: what names the case in failures, bytes goes to the wire, and logged
    // is a part of the error line expected for it.
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"empty body", header(0, 0, typeHash("T::a")), "Code[S61012]"},
        {"version 1", header(1, 4, typeHash("T::a")) + "abcd", "Code[S61013]"},
        {"above the maximum", header(0, 0xFFFFFFFFu, typeHash("T::a")), "above the maximum 1073741824"},
    };
    serveWithBindings({{"T::a", messages.get()}});
    size_t count = 0;
    for (const Case& c : cases) {
        // The collector is made anew for each case and before the write, so that it cannot miss
        // the line or find that of an earlier case.
        LogCollector log("tranzo.Protocol");
        // Each refusal ends its connection, so every case needs a new peer. The count stands for
        // the accepted peers and also for the RECEIVE events to expect, as each connection gives
        // just one: its close.
        RawSocket peer(handshakenPeer("peer", accepted.get(), ++count));
        ASSERT_TRUE(coretest::writeAll(peer.fd, c.bytes)) << c.what;
        EXPECT_TRUE(log.waitFor("ERROR", c.logged)) << c.what;
        EXPECT_TRUE(coretest::waitForClose(peer.fd)) << c.what;
        ASSERT_TRUE(messages->waitFor(Event::RECEIVE, count)) << c.what;
        const Event closed = messages->events(Event::RECEIVE).back();
        EXPECT_EQ(-1, closed.code) << c.what;
        EXPECT_FALSE(closed.hasBody) << c.what;
        acceptedChannel(count - 1)->release();
    }
}

TEST_F(ChannelTest, TheMaximumBodyIsRefusedBeforeItIsRead) {
    // The limit includes its own value: a body of 64 bytes still arrives, one of 65 is refused.
    tranzo::setMaxFrameBodyLength(64);
    serveWithBindings({{"T::a", messages.get()}});
    RawSocket peer(handshakenPeer("peer", accepted.get()));
    ASSERT_TRUE(coretest::writeAll(peer.fd, frame(typeHash("T::a"), std::string(64, 'x'))));
    ASSERT_TRUE(messages->waitFor(Event::RECEIVE, 1));
    LogCollector log("tranzo.Protocol");
    // Only the header is sent. If the channel waited for the body before checking its length,
    // neither the log line nor the close would come.
    ASSERT_TRUE(coretest::writeAll(peer.fd, header(0, 65, typeHash("T::a"))));
    EXPECT_TRUE(log.waitFor("ERROR", "TRANZO_PROTOCOL_SIZE"));
    EXPECT_TRUE(coretest::waitForClose(peer.fd));
    acceptedChannel()->release();
}

TEST_F(ChannelTest, SendFramesTheBodyAndReportsOnceWithTheAct) {
    serveWithBindings({});
    RawSocket peer(handshakenPeer("peer", accepted.get()));
    RecorderRef sent;
    int act = 0;
    ACE_Message_Block* body = coretest::block("payload");
    ASSERT_EQ(0, acceptedChannel()->send("T::a", body, sent.get(), &act, 0));
    // Released right after send returns, perhaps before anything is written: the channel holds its
    // own reference for as long as it needs the body.
    body->release();
    std::string bytes;
    // 16 bytes of header and the 7 of "payload" make 23. The peer must read the exact number, as
    // the connection stays open and gives no end of stream.
    ASSERT_TRUE(coretest::readExactly(peer.fd, 16 + 7, bytes));
    EXPECT_EQ(frame(typeHash("T::a"), "payload"), bytes);
    ASSERT_TRUE(sent->waitFor(Event::SEND, 1));
    // Leaves time for a wrong second send_CB to show before the events are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto events = sent->events(Event::SEND);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(&act, events[0].act);
    EXPECT_EQ(0, events[0].code);
    acceptedChannel()->destroy();
}

// A caller that keeps its body until send_CB (a proxy's call) gets the same
// frame as with send, one send_CB with its act, and its blocks untouched:
// the channel takes no reference on them.
TEST_F(ChannelTest, AKeptBodyIsFramedLikeASentOneAndItsBlocksGetNoReference) {
    // A single block, a chain of three, and a body of 70000 bytes in one block.
    const std::vector<std::vector<std::string>> bodies = {{"payload"}, {"a", "bc", "def"}, {std::string(70000, 'x')}};
    serveWithBindings({});
    RawSocket peer(handshakenPeer("peer", accepted.get()));
    RecorderRef sent;
    int acts[3] = {};
    // One record for each send, declared here so that it stays in place until the send_CB of that
    // send; two sends on their way must not share one.
    tranzo::SendRecord records[3];
    std::vector<ACE_Message_Block*> kept;
    std::string expected;
    for (size_t i = 0; i < bodies.size(); ++i) {
        ACE_Message_Block* body = nullptr;
        std::string joined;
        // The chain is built from its last piece to its first, each new block put in front. For
        // {"a", "bc", "def"} the joined text grows as "def", "bcdef", "abcdef", which is the one
        // body the frame must carry.
        for (auto piece = bodies[i].rbegin(); piece != bodies[i].rend(); ++piece) {
            ACE_Message_Block* block = coretest::block(*piece);
            block->cont(body);
            body = block;
            joined = *piece + joined;
        }
        expected += frame(typeHash("T::a"), joined);
        ASSERT_EQ(0, acceptedChannel()->sendKept("T::a", typeHash("T::a"), body, records[i], sent.get(), &acts[i], 0));
        // Checked while the write may still be going on: a count of 1 is the caller's own
        // reference, so the channel has taken none.
        for (ACE_Message_Block* block = body; block; block = block->cont())
            EXPECT_EQ(1, block->data_block()->reference_count()) << "body " << i;
        kept.push_back(body);
    }
    std::string bytes;
    ASSERT_TRUE(coretest::readExactly(peer.fd, expected.size(), bytes));
    EXPECT_TRUE(expected == bytes);
    ASSERT_TRUE(sent->waitFor(Event::SEND, bodies.size()));
    const auto events = sent->events(Event::SEND);
    ASSERT_EQ(bodies.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(&acts[i], events[i].act);
        EXPECT_EQ(0, events[i].code);
        // Released only after the wait for send_CB above. The channel reads these blocks without a
        // reference, so an earlier release would free them under the writer. Releasing the head
        // releases the whole chain.
        kept[i]->release();
    }
    acceptedChannel()->destroy();
}

// Counts the data blocks it gives back: each sent block must go back once.
struct FreeCountingAllocator : ACE_New_Allocator {
    // ACE uses this allocator for the data block objects alone, since it is passed as the data
    // block allocator; message blocks and their bytes are not counted.
    void free(void* memory) override {
        frees.fetch_add(1);
        ACE_New_Allocator::free(memory);
    }
    // Atomic because the last reference may be dropped by the caller, by the writer or by a holder
    // thread.
    std::atomic<size_t> frees{0};
};

// The caller releases its body as soon as send returns while the writer
// releases its own reference on another thread, and other holders of the
// body may take and drop references on their threads meanwhile: with blocks
// that count their references without a lock, an update can be lost (a
// block freed twice or never).
TEST_F(ChannelTest, ABodyReleasedWhileItIsWrittenIsFreedOnceAfterItsWrite) {
    struct Case {
        size_t blocksPerBody;
        size_t rounds;
        int otherHolders;  // threads that duplicate and release the body meanwhile
    };
    // Two long runs race the caller against the writer, with one block and with a chain; the short
    // run adds three threads that each take and drop 2000 references in every round.
    const Case cases[] = {{1, 3000, 0}, {3, 3000, 0}, {2, 30, 3}};
    const std::string bytes = "0123456789abcdef";
    serveWithBindings({});
    RawSocket peer(handshakenPeer("peer", accepted.get()));
    for (const Case& c : cases) {
        // Declared inside the loop, so the blocks of this case must all be given back before it
        // goes out of scope; the wait for the frees below sees to that.
        FreeCountingAllocator dataBlocks;
        RecorderRef sent;
        const size_t frameSize = 16 + c.blocksPerBody * bytes.size();
        std::string received;
        // The peer is read while the sends go on, since a full socket buffer would otherwise hold
        // the writer back.
        std::thread reader([&] { coretest::readExactly(peer.fd, c.rounds * frameSize, received); });
        for (size_t round = 0; round < c.rounds; ++round) {
            ACE_Message_Block* body = nullptr;
            for (size_t i = 0; i < c.blocksPerBody; ++i) {
                // The locking strategy is passed as null, so the blocks bring no lock of their own
                // for their reference counts.
                auto* block = new ACE_Message_Block(bytes.size(), ACE_Message_Block::MB_DATA, body, nullptr, nullptr,
                                                    nullptr, ACE_DEFAULT_MESSAGE_BLOCK_PRIORITY, ACE_Time_Value::zero,
                                                    ACE_Time_Value::max_time, &dataBlocks);
                block->copy(bytes.data(), bytes.size());
                body = block;
            }
            ASSERT_EQ(0, acceptedChannel()->send("T::a", body, sent.get(), nullptr, 0));
            std::vector<std::thread> holders;
            // The capture duplicates the body on this thread, before the release below. Each
            // holder so owns a reference from the start; duplicating inside the thread could touch
            // a body already freed.
            for (int h = 0; h < c.otherHolders; ++h)
                holders.emplace_back([held = body->duplicate()] {
                    for (int i = 0; i < 2000; ++i) held->duplicate()->release();
                    held->release();
                });
            body->release();
            for (auto& holder : holders) holder.join();
        }
        // Joined before received is read, as the reader thread writes to that string.
        reader.join();
        EXPECT_EQ(c.rounds * frameSize, received.size()) << c.blocksPerBody;
        ASSERT_TRUE(sent->waitFor(Event::SEND, c.rounds)) << c.blocksPerBody;
        const size_t expected = c.rounds * c.blocksPerBody;
        // The writer may drop its reference after send_CB was recorded, so the frees are waited
        // for on their own, for up to 500 * 10 ms = 5 seconds. With 3 blocks and 3000 rounds, 9000
        // are expected.
        for (int wait = 0; wait < 500 && dataBlocks.frees.load() < expected; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A block freed twice would push the count above the expected number; the pause gives it
        // time to show.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(expected, dataBlocks.frees.load()) << c.blocksPerBody << " blocks, " << c.otherHolders << " holders";
    }
    acceptedChannel()->destroy();
}

// Kept bodies let go of by their handler on the writer's thread, each
// borrowing the caller's one data block (as a call chains a large argument
// by reference), while the caller takes the next reference on it: the block
// still counts under a lock and is freed once, after the last send.
TEST_F(ChannelTest, ADataBlockBorrowedByKeptBodiesIsFreedOnceAfterTheLastOfThem) {
    struct ReleasingRecorder : coretest::Recorder {
        void send_CB(void* act, int32_t code, tranzo::Channel* channel) override {
            // The body was passed as its own act, so it can be released here. The release comes
            // before the recording, so once all the sends are counted, every body has let go of
            // the shared data block.
            static_cast<ACE_Message_Block*>(act)->release();
            coretest::Recorder::send_CB(act, code, channel);
        }
    };
    const size_t ROUNDS = 3000;
    const std::string bytes = "0123456789abcdef";
    serveWithBindings({});
    RawSocket peer(handshakenPeer("peer", accepted.get()));
    FreeCountingAllocator dataBlocks;
    auto* shared = new ACE_Message_Block(bytes.size(), ACE_Message_Block::MB_DATA, nullptr, nullptr, nullptr, nullptr,
                                         ACE_DEFAULT_MESSAGE_BLOCK_PRIORITY, ACE_Time_Value::zero,
                                         ACE_Time_Value::max_time, &dataBlocks);
    shared->copy(bytes.data(), bytes.size());
    // The recorder counts its references, so the test's one is given back by release and not by
    // delete.
    std::unique_ptr<ReleasingRecorder, void (*)(ReleasingRecorder*)> sent(new ReleasingRecorder,
                                                                          [](ReleasingRecorder* r) { r->release(); });
    std::string received;
    std::thread reader([&] { coretest::readExactly(peer.fd, ROUNDS * (16 + bytes.size()), received); });
    std::unique_ptr<tranzo::SendRecord[]> records(new tranzo::SendRecord[ROUNDS]);
    for (size_t round = 0; round < ROUNDS; ++round) {
        // Each body is a new message block over the same data block and owns the reference that
        // duplicate took. This runs here while the writer's thread drops the references of earlier
        // bodies, which is the race under test.
        auto* body = new ACE_Message_Block(shared->data_block()->duplicate());
        // A new message block starts with its write position at the beginning of the data. Without
        // this step the body would count as empty although the data block holds 16 bytes.
        body->wr_ptr(bytes.size());
        ASSERT_EQ(0, acceptedChannel()->sendKept("T::a", typeHash("T::a"), body, records[round], sent.get(), body, 0));
    }
    // Gives up the caller's reference while sends may still be waiting, so the last body can be
    // the one whose release frees the data block.
    shared->release();
    reader.join();
    EXPECT_EQ(ROUNDS * (16 + bytes.size()), received.size());
    ASSERT_TRUE(sent->waitFor(Event::SEND, ROUNDS));
    EXPECT_TRUE(testing_util::eventually([&] { return dataBlocks.frees.load() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // One free for all 3000 bodies: they share a single data block, and a lost update of its count
    // would give none or more than one.
    EXPECT_EQ(1u, dataBlocks.frees.load());
    acceptedChannel()->destroy();
}

TEST_F(ChannelTest, ClosingWithZeroChangesNothingAndASecondCloseFails) {
    serveWithBindings({{"T::a", messages.get()}});
    RawSocket peer(handshakenPeer("peer", accepted.get()));
    tranzo::Channel* channel = acceptedChannel();
    // A message sent afterwards still arrives, which shows that the connection was left open.
    EXPECT_EQ(0, channel->close(0));
    ASSERT_TRUE(coretest::writeAll(peer.fd, frame(typeHash("T::a"), "still open")));
    ASSERT_TRUE(messages->waitFor(Event::RECEIVE, 1));
    EXPECT_EQ(0, channel->close(-7));
    // The first close has ended the connection, so the second finds nothing to end. The handler
    // still gets a single closing call, with the code -7.
    EXPECT_EQ(-1, channel->close(-7));
    ASSERT_TRUE(messages->waitFor(Event::RECEIVE, 2));
    EXPECT_EQ(-7, messages->events(Event::RECEIVE)[1].code);
    EXPECT_TRUE(coretest::waitForClose(peer.fd));
    ACE_Message_Block* body = coretest::block("x");
    // A later send is refused with the close's code.
    EXPECT_EQ(-7, channel->send("T::a", body, messages.get(), nullptr, 0));
    body->release();
    channel->release();
}

TEST_F(ChannelTest, AddressesAreTheConnectionsTwoEnds) {
    serveWithBindings({});
    RawSocket peer(handshakenPeer("peer", accepted.get()));
    sockaddr_in peerEnd{};
    socklen_t length = sizeof peerEnd;
    ASSERT_EQ(0, getsockname(peer.fd, reinterpret_cast<sockaddr*>(&peerEnd), &length));
    sockaddr_in local{}, remote{};
    // Seen from the serving side: local is the port served on, remote the port the system gave the
    // peer. Both ports are in network order, so the first is converted for the comparison and the
    // other two are compared as they are.
    ASSERT_EQ(0, acceptedChannel()->getAddresses(local, remote));
    EXPECT_EQ(AF_INET, local.sin_family);
    EXPECT_EQ(port, ntohs(local.sin_port));
    EXPECT_EQ(htonl(INADDR_LOOPBACK), local.sin_addr.s_addr);
    EXPECT_EQ(peerEnd.sin_port, remote.sin_port);
    EXPECT_EQ(peerEnd.sin_addr.s_addr, remote.sin_addr.s_addr);
    acceptedChannel()->close(-1);
    // After a close the addresses are refused with the same -9 as on an unconnected channel,
    // whereas send remembers the code of the close.
    EXPECT_EQ(-9, acceptedChannel()->getAddresses(local, remote));
    acceptedChannel()->release();
    tranzo::Channel* unconnected = new tranzo::Channel("me", nullptr);
    EXPECT_EQ(-9, unconnected->getAddresses(local, remote));
    unconnected->destroy();
}

TEST_F(ChannelTest, ReleasingDownToTheReadLoopClosesTheChannel) {
    RecorderRef others;
    serveWithBindings({{"T::a", messages.get()}, {"T::b", others.get()}});
    RawSocket peer(handshakenPeer("peer", accepted.get()));
    acceptedChannel()->release();  // the handler's reference: only the read loop's is left
    ASSERT_TRUE(messages->waitFor(Event::RECEIVE, 1));
    ASSERT_TRUE(others->waitFor(Event::RECEIVE, 1));
    const Event a = messages->events(Event::RECEIVE)[0];
    const Event b = others->events(Event::RECEIVE)[0];
    // No close was called, yet each binding gets a closing call of its own, with the code -1 and
    // under its own type name.
    EXPECT_EQ(-1, a.code);
    EXPECT_EQ("T::a", a.text);
    EXPECT_FALSE(a.hasBody);
    EXPECT_EQ(-1, b.code);
    EXPECT_EQ("T::b", b.text);
    EXPECT_TRUE(coretest::waitForClose(peer.fd));
}

// The owner lets go of the channel while a burst of its sends is still
// being written: every send completes once, in order; the references the
// sends took all go back; and the channel closes only after the last
// completion, as the sends' references kept it until then.
TEST_F(ChannelTest, AChannelLetGoOfDuringABurstClosesOnlyAfterEveryCompletionOfIt) {
    struct CloseWatcher : coretest::Recorder {
        // Starts at -1 for "not closed yet", so that a close before any completion, which would
        // store 0, can be told from no close at all.
        std::atomic<long> sendsBeforeClose{-1};
        void receive_CB(int32_t code, const char* typeName, ACE_Message_Block* body, tranzo::Channel* channel) override {
            // A null body marks the closing call. The completions are counted on entry, before
            // this call is recorded itself.
            if (!body) sendsBeforeClose = static_cast<long>(count(Event::SEND));
            coretest::Recorder::receive_CB(code, typeName, body, channel);
        }
    };
    const size_t SENDS = 2000;
    const std::string payload(1024, 'p');
    std::unique_ptr<CloseWatcher, void (*)(CloseWatcher*)> watcher(new CloseWatcher,
                                                                  [](CloseWatcher* w) { w->release(); });
    serveWithBindings({{"T::a", watcher.get()}});
    RawSocket peer(handshakenPeer("peer", accepted.get()));
    // The values do not matter, only the addresses: each send gets a different one, so the events
    // show which send completed and in what order.
    std::vector<int> acts(SENDS);
    for (size_t i = 0; i < SENDS; ++i) {
        ACE_Message_Block* body = coretest::block(payload);
        ASSERT_EQ(0, acceptedChannel()->send("T::a", body, watcher.get(), &acts[i], 0));
        body->release();
    }
    acceptedChannel()->release();  // the handler's reference: the read loop's and the sends' are left
    std::string bytes;
    // The peer reads nothing until the owner has let go. A frame is 16 + 1024 = 1040 bytes, so
    // 2080000 bytes are expected.
    ASSERT_TRUE(coretest::readExactly(peer.fd, SENDS * frame(typeHash("T::a"), payload).size(), bytes));
    ASSERT_TRUE(watcher->waitFor(Event::SEND, SENDS));
    ASSERT_TRUE(watcher->waitFor(Event::RECEIVE, 1));
    const auto sends = watcher->events(Event::SEND);
    ASSERT_EQ(SENDS, sends.size());
    for (size_t i = 0; i < SENDS; ++i) {
        EXPECT_EQ(0, sends[i].code) << i;
        EXPECT_EQ(&acts[i], sends[i].act) << i;
    }
    EXPECT_EQ(-1, watcher->events(Event::RECEIVE)[0].code);
    EXPECT_EQ(static_cast<long>(SENDS), watcher->sendsBeforeClose.load());
    // References may be dropped a little after the last callback was recorded, hence the repeated
    // check. One left means the binding and all the sends have given theirs back.
    EXPECT_TRUE(testing_util::eventually([&] { return watcher->references() == 1; }));
    EXPECT_TRUE(coretest::waitForClose(peer.fd));
}

TEST_F(ChannelTest, AServerWhoseHandlersKeepNoReferenceClosesAtOnce) {
    // Given false, this recorder takes no reference on the channel, so after accept_CB only the
    // read loop's is left and the channel closes without any call.
    RecorderRef forgetful(false);
    forgetful->onChannel = [this](tranzo::Channel* channel) {
        EXPECT_EQ(0, channel->receive("T::a", messages.get(), 0));
    };
    serve("srv", forgetful.get());
    RawSocket peer(handshakenPeer("peer", forgetful.get()));
    EXPECT_TRUE(coretest::waitForClose(peer.fd));
    ASSERT_TRUE(messages->waitFor(Event::RECEIVE, 1));
    EXPECT_EQ(-1, messages->events(Event::RECEIVE)[0].code);
}

// A send after the close is refused with the close's code, as the sends
// the close ended were, not as on a channel that was never connected.
TEST_F(ChannelTest, APeerGoingAwayGivesEveryHandlerAndEveryLaterSendTheDriverCode) {
    serveWithBindings({{"T::a", messages.get()}});
    { RawSocket peer(handshakenPeer("peer", accepted.get())); }
    ASSERT_TRUE(messages->waitFor(Event::RECEIVE, 1));
    EXPECT_EQ(-10057, messages->events(Event::RECEIVE)[0].code);
    // The body can live on the stack because both sends below are refused and leave no reference
    // on it.
    ACE_Message_Block body(4);
    body.copy("late", 4);
    EXPECT_EQ(-10057, acceptedChannel()->send("T::b", &body, messages.get(), nullptr, 0));
    // The close fails since the connection has already ended, and it must not replace the code
    // kept from that: the next send still gets -10057, not -1.
    EXPECT_EQ(-1, acceptedChannel()->close(-1));
    EXPECT_EQ(-10057, acceptedChannel()->send("T::b", &body, messages.get(), nullptr, 0));
    EXPECT_EQ(0u, messages->count(Event::SEND));
    acceptedChannel()->release();
}

TEST_F(ChannelTest, AHandlerMaySendAndUnbindFromInsideItsCallback) {
    // Answers every "T::ping" with a "T::pong" of the same body, then unbinds.
    struct Answerer : coretest::Recorder {
        void receive_CB(int32_t code, const char* type, ACE_Message_Block* body, tranzo::Channel* channel) override {
            if (code == 0) {
                // The received body is sent back without a copy; send takes the reference it
                // needs, so the body may be used after this callback has returned.
                EXPECT_EQ(0, channel->send("T::pong", body, this, nullptr, 0));
                // Ending a binding waits for its running callback to return. Called from inside
                // that very callback it must not wait, or the read loop would stand still for
                // good.
                EXPECT_EQ(0, channel->cancelReceive("T::ping"));
            }
            coretest::Recorder::receive_CB(code, type, body, channel);
        }
    };
    Answerer* answerer = new Answerer;
    serveWithBindings({{"T::ping", answerer}});
    RawSocket peer(handshakenPeer("peer", accepted.get()));
    // Both frames go in one write, so the second may already have been read when the first
    // callback removes the binding; it must be dropped all the same.
    ASSERT_TRUE(coretest::writeAll(peer.fd, frame(typeHash("T::ping"), "echo") + frame(typeHash("T::ping"), "gone")));
    std::string bytes;
    ASSERT_TRUE(coretest::readExactly(peer.fd, 16 + 4, bytes));
    EXPECT_EQ(frame(typeHash("T::pong"), "echo"), bytes);
    EXPECT_TRUE(answerer->waitFor(Event::SEND, 1));
    acceptedChannel()->destroy();
    // Just the first ping: neither the second one nor the close reaches a handler whose binding
    // has ended.
    EXPECT_EQ(1u, answerer->count(Event::RECEIVE));
    answerer->release();
}

// A handler held inside its callback, as one waiting for a lock of its own:
// other threads bind, unbind another type and send on the channel
// meanwhile, and only the end of the binding being handed to (its
// cancelReceive, or the channel's close) waits for the callback to return.
TEST_F(ChannelTest, AHandlerHeldInsideItsCallbackHoldsOnlyTheEndOfItsOwnBinding) {
    struct Held : coretest::Recorder {
        void receive_CB(int32_t code, const char* type, ACE_Message_Block* body, tranzo::Channel* channel) override {
            // Only a message is held. The closing call passes straight through, as entered can be
            // set just once and a second set_value would throw.
            if (code == 0) {
                entered.set_value();
                gate.wait();
                returned = true;
            }
            coretest::Recorder::receive_CB(code, type, body, channel);
        }
        std::promise<void> entered;
        std::shared_future<void> gate;
        std::atomic<bool> returned{false};
    };
    // The two ways to end the held binding; each is run on a connection and a handler of its own.
    const struct {
        const char* name;
        std::function<void(tranzo::Channel*)> end;
    } ends[] = {
        {"cancelReceive", [](tranzo::Channel* channel) { EXPECT_EQ(0, channel->cancelReceive("T::held")); }},
        {"close", [](tranzo::Channel* channel) { EXPECT_EQ(0, channel->close(-1)); }},
    };
    Held* held = nullptr;
    RecorderRef others;
    RecorderRef accepting(true);
    // The pointer held is captured by reference, so every accepted channel is bound to the handler
    // of the current round. It must be set, with its gate, before that round's peer connects.
    accepting->onChannel = [&](tranzo::Channel* channel) {
        EXPECT_EQ(0, channel->receive("T::held", held, 0));
        EXPECT_EQ(0, channel->receive("T::other", others.get(), 0));
    };
    serve("srv", accepting.get());
    size_t peers = 0;
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        held = new Held;
        std::promise<void> open;
        held->gate = open.get_future().share();
        RawSocket peer(handshakenPeer("peer", accepting.get(), ++peers));
        tranzo::Channel* channel = accepting->events(Event::ACCEPT).at(peers - 1).channel;
        ASSERT_TRUE(coretest::writeAll(peer.fd, frame(typeHash("T::held"), "wait")));
        // From here on the read loop's callback is known to be held; without this wait the calls
        // below could run before the message was handed on.
        held->entered.get_future().wait();

        // Run on another thread with a time limit, so that a call that blocks behind the held
        // callback is reported before the gate is opened.
        std::future<void> meanwhile = std::async(std::launch::async, [&] {
            EXPECT_EQ(0, channel->receive("T::late", others.get(), 0));
            EXPECT_EQ(0, channel->cancelReceive("T::other"));
            ACE_Message_Block body(4);
            body.copy("sent", 4);
            EXPECT_EQ(0, channel->send("T::out", &body, others.get(), nullptr, 0));
        });
        const std::future_status done = meanwhile.wait_for(std::chrono::seconds(30));
        EXPECT_EQ(std::future_status::ready, done);
        std::string bytes;
        // Read only if the calls came back, since otherwise "sent" may not be on its way and the
        // read could wait for nothing.
        if (done == std::future_status::ready) {
            EXPECT_TRUE(coretest::readExactly(peer.fd, 16 + 4, bytes));
        }

        // Needs no atomic: it is written on the other thread and read after ended.get(), which
        // orders the two.
        bool endedWhileHeld = true;
        std::future<void> ended = std::async(std::launch::async, [&] {
            end.end(channel);
            // Looks at returned right after the end call comes back. True here would mean the
            // binding was ended while its handler was still running.
            endedWhileHeld = !held->returned;
        });
        // The end waits for the held handler, and is woken once it returns.
        EXPECT_EQ(std::future_status::timeout, ended.wait_for(std::chrono::milliseconds(100)));
        open.set_value();
        EXPECT_EQ(std::future_status::ready, ended.wait_for(std::chrono::seconds(30)));
        ended.get();
        meanwhile.wait();
        EXPECT_FALSE(endedWhileHeld);
        // The close adds a closing call to the held message, so two events less one leave 1;
        // cancelReceive removes the binding without such a call and leaves 1 directly.
        EXPECT_EQ(1u, held->count(Event::RECEIVE) - (std::string(end.name) == "close" ? 1u : 0u));
        channel->destroy();
        held->release();
    }
}

}  // namespace
