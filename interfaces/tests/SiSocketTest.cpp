#include "common/memory/CombinedDataBlock.h"
#include "common/wire/CdrInput.h"
#include "testing/ChildProcess.h"
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"
#include "interfaces/instance/SiSocket.h"
#include "interfaces/tests/SiTestBytes.h"

#include <ace/CDR_Stream.h>
#include <ace/INET_Addr.h>
#include <ace/OS_NS_sys_socket.h>
#include <ace/OS_NS_unistd.h>
#include <ace/SOCK_Acceptor.h>
#include <ace/SOCK_Stream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <vector>
#include <sys/socket.h>

using namespace si;

namespace {

typedef std::unique_ptr<ACE_Message_Block, void (*)(ACE_Message_Block*)> HeldBlock;
HeldBlock hold(ACE_Message_Block* block) {
    return HeldBlock(block, [](ACE_Message_Block* b) {
        if (b) b->release();
    });
}

// A read-ahead's receive that gives the listed octets, one item a receive,
// counting the receives.
struct ScriptedReceives {
    std::vector<std::string> octets;
    size_t& receives;
    ssize_t operator()(char* buffer, size_t room) const {
        const std::string& next = octets.at(receives++);
        EXPECT_GE(room, next.size());
        std::memcpy(buffer, next.data(), next.size());
        return static_cast<ssize_t>(next.size());
    }
};

// The two ends of a local stream socket.
struct SocketPair {
    SocketPair() { EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, ends)); }
    ~SocketPair() {
        ACE_OS::close(ends[0]);
        ACE_OS::close(ends[1]);
    }
    int ends[2] = {-1, -1};
    ReadAhead ahead;  // the reading end's
};

TEST(SiSocketTest, MessageCrossesASocketWhole) {
    SocketPair pair;
    ACE_Message_Block* input = new ACE_Message_Block(6);
    input->copy("12345", 5);
    InvokeServiceRequest request(7, 12, input, 30);
    CdrHeader header(PROTOCOL_VERSION, OP_INVOKE);
    ASSERT_TRUE(sendMessage(pair.ends[0], request.marshal(header)));
    input->release();

    CdrHeader received;
    ACE_Message_Block* body = nullptr;
    ASSERT_EQ(ReadResult::OK, readMessage(pair.ends[1], pair.ahead, received, body));
    HeldBlock held = hold(body);
    EXPECT_EQ(OP_INVOKE, received.getOpCode());
    EXPECT_EQ(21u, received.getLength());
    EXPECT_EQ(21u, body->length());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(body->rd_ptr()) % 8);
    InvokeServiceRequest decoded;
    ASSERT_TRUE(decoded.unmarshal(body->rd_ptr(), body->length()));
    EXPECT_EQ(12u, decoded.getTaskId());
}

TEST(SiSocketTest, LengthAboveTheFrameMaximumIsRefusedAndTheSocketShut) {
    SocketPair pair;
    const size_t previous = vor::maxFrameSize();
    vor::setMaxFrameSize(1000);
    const std::string header = sitest::octets("01 00 01 00 07 00 00 00 E9 03 00 00 00 00 00 00 00 00 00 00");
    ASSERT_EQ(20, ACE_OS::write(pair.ends[0], header.data(), header.size()));
    CdrHeader received;
    ACE_Message_Block* body = reinterpret_cast<ACE_Message_Block*>(1);
    EXPECT_EQ(ReadResult::REFUSED, readMessage(pair.ends[1], pair.ahead, received, body));
    vor::setMaxFrameSize(previous);
    EXPECT_EQ(nullptr, body);
    EXPECT_EQ(1001u, received.getLength());
    // The peer sees the end of the connection.
    char octet;
    EXPECT_EQ(0, ACE_OS::read(pair.ends[0], &octet, 1));
}

TEST(SiSocketTest, PeerClosingMidMessageEndsTheRead) {
    SocketPair pair;
    const std::string partial = sitest::octets("01 00 01 00 07 00 00 00 15 00 00 00 00 00 00 00 00 00 00 00 1E 00");
    ASSERT_EQ(static_cast<ssize_t>(partial.size()), ACE_OS::write(pair.ends[0], partial.data(), partial.size()));
    ACE_OS::shutdown(pair.ends[0], ACE_SHUTDOWN_WRITE);
    CdrHeader received;
    ACE_Message_Block* body = nullptr;
    EXPECT_EQ(ReadResult::CLOSED, readMessage(pair.ends[1], pair.ahead, received, body));
    EXPECT_EQ(nullptr, body);
    EXPECT_EQ(ReadResult::CLOSED, readMessage(pair.ends[1], pair.ahead, received, body));
}

TEST(SiSocketTest, EmptyBodyIsAMessage) {
    SocketPair pair;
    const std::string header = sitest::octets("01 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    ASSERT_EQ(20, ACE_OS::write(pair.ends[0], header.data(), header.size()));
    CdrHeader received;
    ACE_Message_Block* body = nullptr;
    ASSERT_EQ(ReadResult::OK, readMessage(pair.ends[1], pair.ahead, received, body));
    EXPECT_EQ(0u, body->length());
    body->release();
}

// take hands out kept octets in place, only when all it asks for are kept;
// a take it refuses leaves them for the next read, and once it took the
// last of them the next read receives afresh.
TEST(SiSocketTest, TakeGivesKeptOctetsOnlyWhenAllAreThere) {
    ReadAhead ahead;
    size_t receives = 0;
    const ScriptedReceives next{{"abcdefgh", "ijkl"}, receives};
    EXPECT_EQ(nullptr, ahead.take(1));  // nothing kept yet
    char two[2];
    ASSERT_EQ(1, ahead.read(two, sizeof two, next));
    EXPECT_EQ("ab", std::string(two, sizeof two));
    const char* three = ahead.take(3);
    ASSERT_NE(nullptr, three);
    EXPECT_EQ("cde", std::string(three, 3));
    EXPECT_EQ(nullptr, ahead.take(4));  // three are left
    EXPECT_EQ(nullptr, ahead.take(0));
    const char* last = ahead.take(3);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ("fgh", std::string(last, 3));
    EXPECT_EQ(nullptr, ahead.take(1));
    char four[4];
    ASSERT_EQ(1, ahead.read(four, sizeof four, next));
    EXPECT_EQ("ijkl", std::string(four, sizeof four));
    EXPECT_EQ(2u, receives);
}

// Octets share handed out stay as they were while anyone holds them: the
// next receive goes into a new buffer then, and into the same one once the
// holders let go.
TEST(SiSocketTest, SharedOctetsStayWhileHeldAndTheirBufferServesAgainOnceFree) {
    ReadAhead ahead;
    size_t receives = 0;
    const ScriptedReceives next{{"abcd", "efgh", "ijkl"}, receives};
    char first[1];
    ASSERT_EQ(1, ahead.read(first, 1, next));
    const char* bcd = ahead.take(3);
    ASSERT_NE(nullptr, bcd);
    ACE_Data_Block* const buffer = ahead.share();
    // Held and let go before the next receive.
    hold(newSharingMessageBlock(buffer, bcd, 3));
    ASSERT_EQ(1, ahead.read(first, 1, next));
    EXPECT_EQ('e', first[0]);
    const char* fgh = ahead.take(3);
    ASSERT_NE(nullptr, fgh);
    EXPECT_EQ(buffer, ahead.share());
    HeldBlock held = hold(newSharingMessageBlock(buffer, fgh, 3));
    char ijkl[4];
    ASSERT_EQ(1, ahead.read(ijkl, sizeof ijkl, next));
    EXPECT_EQ("ijkl", std::string(ijkl, sizeof ijkl));
    EXPECT_EQ("fgh", std::string(held->rd_ptr(), held->length()));
    EXPECT_NE(buffer, ahead.share());
}

// A message as a chain: its header, then the body in blocks of `piece`
// octets (the gathered write sends more blocks than one call takes).
HeldBlock chainOf(uint16_t opCode, const std::string& bodyOctets, size_t piece) {
    CdrHeader header(PROTOCOL_VERSION, opCode);
    header.setLength(static_cast<uint32_t>(bodyOctets.size()));
    ACE_Message_Block* first = new ACE_Message_Block(CdrHeader::size());
    header.write(first->wr_ptr());
    first->wr_ptr(CdrHeader::size());
    ACE_Message_Block* last = first;
    for (size_t at = 0; at < bodyOctets.size(); at += piece) {
        const size_t length = std::min(piece, bodyOctets.size() - at);
        ACE_Message_Block* block = new ACE_Message_Block(length);
        block->copy(bodyOctets.data() + at, length);
        last->cont(block);
        last = block;
    }
    return hold(first);
}

// Messages sent back to back reach the reader one by one, whatever their
// sizes: the octets one receive brought beyond a message wait for the next.
TEST(SiSocketTest, MessagesSentBackToBackAreReadOneByOne) {
    struct Case {
        uint16_t opCode;
        size_t length;
        size_t piece;
    };
    const Case cases[] = {
        {OP_INVOKE, 5, 5},            // small: header and body in one receive
        {OP_INVOKE_RESPONSE, 0, 1},   // header alone
        {OP_REGISTER, 300, 1},        // 300 blocks of one octet: several gathered writes
        {OP_INVOKE, 200000, 200000},  // above the read-ahead buffer: read straight into the body
        {OP_DEREGISTER, 3, 3},
    };
    SocketPair pair;
    std::vector<std::string> bodies;
    for (const Case& c : cases) {
        std::string octets(c.length, '\0');
        for (size_t i = 0; i < c.length; ++i) octets[i] = static_cast<char>('a' + (i * 7 + c.length) % 26);
        bodies.push_back(octets);
    }
    std::thread sender([&] {
        for (size_t i = 0; i < bodies.size(); ++i) {
            HeldBlock chain = chainOf(cases[i].opCode, bodies[i], cases[i].piece);
            EXPECT_TRUE(sendMessage(pair.ends[0], chain.get()));
        }
    });
    for (size_t i = 0; i < bodies.size(); ++i) {
        SCOPED_TRACE(i);
        CdrHeader received;
        ACE_Message_Block* body = nullptr;
        ASSERT_EQ(ReadResult::OK, readMessage(pair.ends[1], pair.ahead, received, body));
        HeldBlock held = hold(body);
        EXPECT_EQ(cases[i].opCode, received.getOpCode());
        EXPECT_EQ(bodies[i], std::string(body->rd_ptr(), body->length()));
    }
    sender.join();
    // Nothing is left over: the peer's end is the next thing read.
    ACE_OS::shutdown(pair.ends[0], ACE_SHUTDOWN_WRITE);
    CdrHeader received;
    ACE_Message_Block* body = nullptr;
    EXPECT_EQ(ReadResult::CLOSED, readMessage(pair.ends[1], pair.ahead, received, body));
}

// The manager's side here, a service process's side in si_test_peer: the
// service registers, is invoked once, answers and leaves at Deregister.
TEST(SiSocketTest, RoundTripWithAServiceProcess) {
    ACE_SOCK_Acceptor acceptor;
    ACE_INET_Addr any(static_cast<u_short>(0), "127.0.0.1");
    ASSERT_EQ(0, acceptor.open(any, 1));
    ACE_INET_Addr bound;
    acceptor.get_local_addr(bound);
    testing_util::ChildProcess peer({SI_TEST_PEER, std::to_string(bound.get_port_number())});

    ACE_SOCK_Stream stream;
    ReadAhead ahead;
    ACE_Time_Value limit(30);
    ASSERT_EQ(0, acceptor.accept(stream, nullptr, &limit));
    CdrHeader header;
    ACE_Message_Block* body = nullptr;
    ASSERT_EQ(ReadResult::OK, readMessage(stream.get_handle(), ahead, header, body, &limit));
    HeldBlock registration = hold(body);
    ASSERT_EQ(OP_REGISTER, header.getOpCode());
    RegisterSi registered;
    ASSERT_TRUE(registered.unmarshal(body->rd_ptr(), body->length()));
    EXPECT_EQ(std::to_string(peer.pid()), registered.getProcessId());
    EXPECT_TRUE(registered.getVersion().isCompatible(vor::productVersion()));

    ACE_Message_Block input(4);
    input.copy("abc", 3);
    InvokeServiceRequest request(7, 12, &input, 30);
    CdrHeader requestHeader(PROTOCOL_VERSION, OP_INVOKE);
    ASSERT_TRUE(sendMessage(stream.get_handle(), request.marshal(requestHeader), &limit));
    ASSERT_EQ(ReadResult::OK, readMessage(stream.get_handle(), ahead, header, body, &limit));
    HeldBlock answerBody = hold(body);
    ASSERT_EQ(OP_INVOKE_RESPONSE, header.getOpCode());
    InvokeServiceResponse answer;
    ASSERT_TRUE(answer.unmarshal(body->rd_ptr(), body->length()));
    EXPECT_EQ("1234", answer.getInstanceId());
    EXPECT_EQ(nullptr, answer.getError());
    EXPECT_EQ(3, answer.getControlCode());
    EXPECT_EQ(7u, answer.getSessionId());
    EXPECT_EQ(12u, answer.getTaskId());
    ACE_Message_Block* output = answer.takeOutput();
    ASSERT_NE(nullptr, output);
    EXPECT_EQ("cba", std::string(output->rd_ptr(), output->length()));
    output->release();

    BasicServiceRequest deregister(0);
    CdrHeader deregisterHeader(PROTOCOL_VERSION, OP_DEREGISTER);
    ASSERT_TRUE(sendMessage(stream.get_handle(), deregister.marshal(deregisterHeader), &limit));
    EXPECT_EQ(0, peer.wait());
    stream.close();
}

}  // namespace

namespace {

// With SIGPIPE at its default, as a process that sets nothing has it: a
// signal would end the test program.
struct DefaultSigpipe {
    DefaultSigpipe() {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &fallback, &before);
    }
    ~DefaultSigpipe() { sigaction(SIGPIPE, &before, nullptr); }
    struct sigaction before {};
};

// An invocation with an input of the length; the marshalled message is the request's.
struct LongMessage {
    explicit LongMessage(size_t length) : input(hold(new ACE_Message_Block(length))) {
        std::fill(input->base(), input->base() + length, 'x');
        input->wr_ptr(length);
        request = std::make_unique<InvokeServiceRequest>(7, 12, input.get(), 30);
        CdrHeader header(PROTOCOL_VERSION, OP_INVOKE);
        message = request->marshal(header);
    }
    HeldBlock input;
    std::unique_ptr<InvokeServiceRequest> request;
    const ACE_Message_Block* message = nullptr;
};

}  // namespace

TEST(SiSocketTest, ASendToAPeerThatWentAwayFailsWithoutASignal) {
    DefaultSigpipe defaultSigpipe;
    SocketPair pair;
    ACE_OS::close(pair.ends[1]);
    pair.ends[1] = -1;
    LongMessage message(100);
    errno = 0;
    EXPECT_FALSE(sendMessage(pair.ends[0], message.message));
    EXPECT_EQ(EPIPE, errno);
}

// A peer that reads nothing: the send with a time limit ends at the limit
// with what fitted sent; one without a limit would wait.
TEST(SiSocketTest, ASendWithATimeLimitToAPeerThatReadsNothingEndsAtTheLimit) {
    SocketPair pair;
    LongMessage message(8 * 1024 * 1024);
    const ACE_Time_Value limit(0, 200000);
    errno = 0;
    EXPECT_FALSE(sendMessage(pair.ends[0], message.message, &limit));
    EXPECT_EQ(ETIME, errno);
}

// A message larger than the socket's buffer goes out in several writes,
// whole and in order, while the peer reads.
TEST(SiSocketTest, AMessageLargerThanTheSocketsBufferArrivesWhole) {
    SocketPair pair;
    const size_t length = 4 * 1024 * 1024;
    LongMessage message(length);
    CdrHeader received;
    ACE_Message_Block* body = nullptr;
    std::thread reader([&] { EXPECT_EQ(ReadResult::OK, readMessage(pair.ends[1], pair.ahead, received, body)); });
    EXPECT_TRUE(sendMessage(pair.ends[0], message.message));
    reader.join();
    HeldBlock held = hold(body);
    ASSERT_NE(nullptr, body);
    EXPECT_EQ(OP_INVOKE, received.getOpCode());
    EXPECT_EQ(message.message->total_length() - CdrHeader::size(), body->total_length());
}
