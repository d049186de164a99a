// The client interfaces in one process: the session manager's typed
// senders (their checks and their result before init), the bodies of calls
// without arguments, and the naming of per-connection and per-session
// receivers.
#include "messaging/tests/CallTestSupport.h"
#include "messaging/tests/CoreTestSupport.h"
#include "interfaces/client/ReceiverNames.h"
#include "interfaces/tests/Recorders.h"
#include "testing/Regex.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using calltest::RecordingChannel;
using coretest::LogCollector;
using interfacetest::bodyBlock;
using interfacetest::bodyOf;

// Holds the three answer senders over a channel that records what is sent. Only managerClient gets
// a proxy at construction; the other two start with none, so that a test can look at them before
// and after setProxy.
class AnswerSenderTest : public ::testing::Test {
protected:
    // Nothing else here frees these raw pointers. The channel goes last, since the proxies were
    // built on it.
    void TearDown() override {
        for (auto* proxy : proxies) proxy->destroy();
        managerClient->destroy();
        connectionClient->destroy();
        sessionClient->destroy();
        channel->destroy();
    }

    // Makes a proxy on the recording channel and keeps it in the list for TearDown. The caller
    // only borrows the pointer and must not destroy it.
    tranzo::Proxy* proxyFor(const char* name) {
        proxies.push_back(new tranzo::Proxy(name, channel, ACE_Time_Value::zero));
        return proxies.back();
    }

    // The channel and the proxy list must stay declared above managerClient: members are
    // initialized in order of declaration, and its initializer calls proxyFor, which uses both.
    RecordingChannel* channel = new RecordingChannel();
    std::vector<tranzo::Proxy*> proxies;
    IVorORK2APIConnectionManagerClient* managerClient =
        new IVorORK2APIConnectionManagerClient(proxyFor(IVorORK2APIConnectionManager::InterfaceNameTable[0]));
    IVorORK2APIConnectionClient* connectionClient = new IVorORK2APIConnectionClient(nullptr);
    IVorORK2APISessionClient* sessionClient = new IVorORK2APISessionClient(nullptr);
    const ACE_CString id{"c1"};
    // The literal is unsigned and above the largest int32_t, so the cast is needed inside the
    // braces. The code becomes the negative value -1996488703.
    VorErrorInfo error{static_cast<int32_t>(0x89000001), "f.cpp:1", "", "E", {}};
    TaskOutput output;
    SessionArray sessions;
    SessionUpdateResult updated;
    AttributeList attributes;
};

// All three senders have a proxy here, so a -1 can come only from the argument check and is not
// confused with the -9 of a sender without one.
TEST_F(AnswerSenderTest, TheFirstNullAssertedArgumentIsReportedUnderTheSendersNameAndNothingIsSent) {
    connectionClient->setProxy(proxyFor("client-connection"));
    sessionClient->setProxy(proxyFor("client-session"));
    struct Case {
        std::function<int()> send;
        const char* assertion;
    };
    // Where two arguments are null, the expected text names the one that is checked first. The
    // terminate case passes null twice and yet expects reason, which shows that its first argument
    // is not asserted.
    const Case cases[] = {
        {[&] { return managerClient->connectionEstablished(nullptr, ACE_CString("n")); },
         "<conID != 0> failed File: IVorORK2APIConnectionManagerClient"},
        {[&] { return managerClient->connectionFailed(&id, nullptr); },
         "<errorInfo != 0> failed File: IVorORK2APIConnectionManagerClient"},
        {[&] { return connectionClient->sessionCreated(nullptr, 1u, ACE_CString("r"), attributes); },
         "<contextID != 0> failed File: IVorORK2APIConnectionClient"},
        {[&] { return connectionClient->attachSessionFailed(nullptr, nullptr); },
         "<contextID != 0> failed File: IVorORK2APIConnectionClient"},
        {[&] { return connectionClient->getSessionsResult(nullptr); },
         "<sessionArray != 0> failed File: IVorORK2APIConnectionClient"},
        {[&] { return connectionClient->getSessionsFailed(nullptr); },
         "<errorInfo != 0> failed File: IVorORK2APIConnectionClient"},
        {[&] { return sessionClient->returnTaskResult(nullptr, 3u, 1u, nullptr); },
         "<contextID != 0> failed File: IVorORK2APISessionClient"},
        {[&] { return sessionClient->returnTaskResult(&id, 3u, 1u, nullptr); },
         "<task != 0> failed File: IVorORK2APISessionClient"},
        {[&] { return sessionClient->submitTaskFailed(&id, nullptr); },
         "<errorInfo != 0> failed File: IVorORK2APISessionClient"},
        {[&] { return sessionClient->taskResult(nullptr); }, "<task != 0> failed File: IVorORK2APISessionClient"},
        {[&] { return sessionClient->terminate(nullptr, nullptr); },
         "<reason != 0> failed File: IVorORK2APISessionClient"},
        {[&] { return sessionClient->updateResult(&id, nullptr); },
         "<result != 0> failed File: IVorORK2APISessionClient"},
    };
    for (const Case& c : cases) {
        // A new collector for each case makes the count below the lines of that one call; with a
        // shared one the second case would already find two.
        LogCollector log(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
        EXPECT_EQ(-1, c.send()) << c.assertion;
        ASSERT_EQ(1u, log.lines().size()) << c.assertion;
        // A find result of 0 means that the message starts with this text. What follows the file
        // name is left open.
        EXPECT_EQ(0u, log.lines()[0].message.find(std::string("VOR_ASSERT: ") + c.assertion))
            << log.lines()[0].message;
    }
    // Checked once after the loop, which is enough: a send by any of the cases would still be in
    // the list.
    EXPECT_TRUE(channel->sent.empty());
}

// The same client objects are used before and after setProxy, so the test also shows that an early
// failed call does not spoil the later ones.
TEST_F(AnswerSenderTest, BeforeInitInstallsAProxyAnAnswerGivesMinus9AndThenTravelsUnderTheClientsName) {
    EXPECT_EQ(-9, connectionClient->initFinished());
    // The arguments are valid here, so -9 reports the missing proxy and not a refused argument.
    EXPECT_EQ(-9, connectionClient->getSessionsResult(&sessions));
    EXPECT_EQ(-9, sessionClient->taskResult(&output));
    EXPECT_EQ(-9, sessionClient->returnAttributes(attributes));
    EXPECT_TRUE(channel->sent.empty());

    // These names differ from any interface name, so the types checked below can only have come
    // from the proxy: its name, two colons, then the method.
    connectionClient->setProxy(proxyFor("client-connection-7"));
    sessionClient->setProxy(proxyFor("client-session-7"));
    ASSERT_EQ(0, connectionClient->initFinished());
    ASSERT_EQ(0, sessionClient->updateResult(&id, &updated));
    ASSERT_EQ(2u, channel->sent.size());
    EXPECT_EQ("client-connection-7::initFinished", channel->sent[0].type);
    EXPECT_EQ("client-session-7::updateResult", channel->sent[1].type);
    // Reports each recorded send as finished with code 0, handing back the act that came with it.
    // This has to happen while the proxies still exist, so before TearDown.
    for (auto& sent : channel->sent) static_cast<tranzo::Proxy*>(sent.handler)->send_CB(sent.act, 0, channel);
}

// The client's senders refuse the arguments that must not be null, in
// argument order, logging the first at ERROR on the root logger; nothing is
// sent and the proxy is not touched. Without a proxy a call is -9.
ACE_Message_Block* clientInterfaceCallTestBlockOf(const std::string& bytes) {
    // The capacity is exactly the text's length, which the single copy fills. The caller owns the
    // returned block and has to release it.
    ACE_Message_Block* block = new ACE_Message_Block(bytes.size());
    block->copy(bytes.data(), bytes.size());
    return block;
}
// Frees through release() and not delete, because message blocks count their references and a
// plain delete would go round that count.
typedef std::unique_ptr<ACE_Message_Block, interfacetest::ReleaseBlock> Block;

// The counterpart for the request senders. All three have a proxy from the start, so a test of the
// state without one has to take it away with setProxy(nullptr).
class RequestSenderTest : public ::testing::Test {
protected:
    // The same order as in the other fixture: proxies, then senders, then the channel. The block
    // member needs no line here, as its deleter releases it when the fixture itself is destroyed.
    void TearDown() override {
        for (auto* proxy : proxies) proxy->destroy();
        managerClient->destroy();
        connectionClient->destroy();
        sessionClient->destroy();
        channel->destroy();
    }

    // Records the proxy before returning it, so that even one made inside a member initializer is
    // destroyed in TearDown.
    tranzo::Proxy* proxyFor(const char* name) {
        proxies.push_back(new tranzo::Proxy(name, channel, ACE_Time_Value::zero));
        return proxies.back();
    }

    // These two come first because the three initializers below call proxyFor, which reads the
    // channel and appends to the list.
    RecordingChannel* channel = new RecordingChannel();
    std::vector<tranzo::Proxy*> proxies;
    IVorAPI2ORKConnectionManagerClient* managerClient =
        new IVorAPI2ORKConnectionManagerClient(proxyFor(IVorAPI2ORKConnectionManager::InterfaceNameTable[0]));
    IVorAPI2ORKConnectionClient* connectionClient = new IVorAPI2ORKConnectionClient(proxyFor("manager-connection-1"));
    IVorAPI2ORKSessionClient* sessionClient = new IVorAPI2ORKSessionClient(proxyFor("manager-session-1"));
    const ACE_CString id{"c1"};
    // A one-byte block that stands in wherever a call wants a token or a profile. The fixture
    // keeps ownership; the senders are given the bare pointer.
    const Block block{clientInterfaceCallTestBlockOf("b")};
    VorVersion version;
    SessionRequest session;
    TaskSubmission task;
    TaskIdList tasks;
    SessionUpdate update;
    AttributeList attributes;
};

// Covers each pointer argument of the listed calls. Since every sender has a proxy, -1 means that
// the argument check stopped the call.
TEST_F(RequestSenderTest, NullArgumentsAreAssertedInOrderAndNothingIsSent) {
    struct Case {
        std::function<int()> send;
        const char* assertion;
    };
    // A plain pointer for the lambdas to capture. It stays valid because the fixture outlives the
    // test body.
    const ACE_Message_Block* b = block.get();
    // The connect cases first pass five nulls, which must name conID, and then leave out one
    // argument at a time, so that each check is reached with all others satisfied. submitTask with
    // a null context gives the same text whether or not the task is null, which fixes the order of
    // its two checks.
    const Case cases[] = {
        {[&] { return managerClient->connect(nullptr, nullptr, nullptr, nullptr, nullptr); },
         "<conID != 0> failed File: IVorAPI2ORKConnectionManagerClient"},
        {[&] { return managerClient->connect(&id, nullptr, &id, b, &version); },
         "<token != 0> failed File: IVorAPI2ORKConnectionManagerClient"},
        {[&] { return managerClient->connect(&id, b, nullptr, b, &version); },
         "<appName != 0> failed File: IVorAPI2ORKConnectionManagerClient"},
        {[&] { return managerClient->connect(&id, b, &id, nullptr, &version); },
         "<appProfile != 0> failed File: IVorAPI2ORKConnectionManagerClient"},
        {[&] { return managerClient->connect(&id, b, &id, b, nullptr); },
         "<ver != 0> failed File: IVorAPI2ORKConnectionManagerClient"},
        {[&] { return managerClient->reconnect(nullptr, b); },
         "<conID != 0> failed File: IVorAPI2ORKConnectionManagerClient"},
        {[&] { return managerClient->reconnect(&id, nullptr); },
         "<token != 0> failed File: IVorAPI2ORKConnectionManagerClient"},
        {[&] { return connectionClient->createSession(nullptr, nullptr); },
         "<contextID != 0> failed File: IVorAPI2ORKConnectionClient"},
        {[&] { return connectionClient->createSession(&id, nullptr); },
         "<session != 0> failed File: IVorAPI2ORKConnectionClient"},
        {[&] { return connectionClient->attachSession(nullptr, 3u, attributes); },
         "<contextID != 0> failed File: IVorAPI2ORKConnectionClient"},
        {[&] { return sessionClient->submitTask(nullptr, nullptr); },
         "<contextID != 0> failed File: IVorAPI2ORKSessionClient"},
        {[&] { return sessionClient->submitTask(nullptr, &task); },
         "<contextID != 0> failed File: IVorAPI2ORKSessionClient"},
        {[&] { return sessionClient->submitTask(&id, nullptr); }, "<task != 0> failed File: IVorAPI2ORKSessionClient"},
        {[&] { return sessionClient->askTaskResults(nullptr, 2u); },
         "<contextID != 0> failed File: IVorAPI2ORKSessionClient"},
        {[&] { return sessionClient->confirmTaskResults(nullptr); },
         "<tasks != 0> failed File: IVorAPI2ORKSessionClient"},
        {[&] { return sessionClient->update(nullptr, &update); },
         "<contextID != 0> failed File: IVorAPI2ORKSessionClient"},
        {[&] { return sessionClient->update(&id, nullptr); }, "<update != 0> failed File: IVorAPI2ORKSessionClient"},
    };
    for (const Case& c : cases) {
        // Collects at ERROR on the root logger for one case only, so the level and the count
        // checked below belong to the call just made.
        LogCollector log(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
        EXPECT_EQ(-1, c.send()) << c.assertion;
        ASSERT_EQ(1u, log.lines().size()) << c.assertion;
        EXPECT_EQ("ERROR", log.lines()[0].level) << c.assertion;
        // The " Line: " at the end closes the file name: a message from a file whose name merely
        // begins with the expected one would not match.
        EXPECT_EQ(0u, log.lines()[0].message.find(std::string("VOR_ASSERT: ") + c.assertion + " Line: "))
            << log.lines()[0].message;
    }
    EXPECT_TRUE(channel->sent.empty());
}

// First sends one call through each client, then removes two of the proxies and repeats. The -9
// therefore comes from the missing proxy alone.
TEST_F(RequestSenderTest, CallsTravelUnderTheProxysNameAndWithoutAProxyAreMinus9) {
    ASSERT_EQ(0, managerClient->reconnect(&id, block.get()));
    ASSERT_EQ(0, connectionClient->init(ACE_CString("client-connection-1")));
    ASSERT_EQ(0, sessionClient->submitTask(&id, &task));
    ASSERT_EQ(3u, channel->sent.size());
    // The recorded order is the order of the calls above. The first type carries the interface's
    // own name, because managerClient's proxy was made with it; the other two carry the names
    // chosen in the fixture.
    EXPECT_EQ("IVorAPI2ORKConnectionManager::reconnect", channel->sent[0].type);
    EXPECT_EQ("manager-connection-1::init", channel->sent[1].type);
    EXPECT_EQ("manager-session-1::submitTask", channel->sent[2].type);
    // Finishes the three sends while their proxies are alive.
    for (auto& sent : channel->sent) static_cast<tranzo::Proxy*>(sent.handler)->send_CB(sent.act, 0, channel);
    // Emptied so that the last check of the test sees only what was sent after the proxies were
    // removed.
    channel->sent.clear();

    // This only makes the clients forget their proxies. The proxies are still in the fixture's
    // list and are destroyed in TearDown.
    connectionClient->setProxy(nullptr);
    sessionClient->setProxy(nullptr);
    EXPECT_EQ(-9, connectionClient->close());
    EXPECT_EQ(-9, sessionClient->submitTask(&id, &task));
    EXPECT_TRUE(channel->sent.empty());
}

// Keeps the body of calls without arguments fixed at one octet, so that an added field or a
// changed flag in any of them shows up here.
TEST(ClientCallBodyTest, CallsWithoutArgumentsAreTheFlagOctetAlone) {
    std::vector<std::unique_ptr<corvCDRMarshal::MarshalCall>> calls;
    // A generic lambda, because marshal() has to be called on the concrete type before the pointer
    // is stored as the common base. The vector then owns the call.
    auto add = [&](auto* call) {
        call->marshal();
        calls.emplace_back(call);
    };
    add(new IVorAPI2ORKConnection::getSessions_Call());
    add(new IVorAPI2ORKConnection::close_Call());
    add(new IVorORK2APIConnection::initFinished_Call());
    add(new IVorORK2APIConnection::closeReturn_Call());
    add(new IVorAPI2ORKSession::signalEndOfInput_Call());
    add(new IVorAPI2ORKSession::getAttributes_Call());
    add(new IVorORK2APISession::suspend_Call());
    add(new IVorORK2APISession::resume_Call());
    // The comparison covers the length as well as the value: the expected string is exactly one
    // byte long, so any further byte fails. The call's name in the message tells which one
    // differed.
    for (const auto& call : calls) EXPECT_EQ(std::string("\x01"), bodyOf(*call)) << call->getName().c_str();
}

// Sends an array without entries through a real body and reads it back. The recorder prints what
// the receiving method was given, so a null pointer would give a line other than "[]".
TEST(ClientCallBodyTest, AnEmptySessionArrayArrivesAsAnEmptyArrayNotNull) {
    const SessionArray empty;
    clientiftest::ConnectionAnswerRecorder* recorder = new clientiftest::ConnectionAnswerRecorder();
    auto* call = new IVorORK2APIConnection::getSessionsResult_Call();
    // bodyOf copies the bytes out of the temporary call, and the temporary block is released at
    // the end of this statement, after unmarshal has returned.
    ASSERT_EQ(0, call->unmarshal(bodyBlock(bodyOf(IVorORK2APIConnection::getSessionsResult_Call(&empty))).get()));
    // Runs the typed method directly, without a stub or a channel, with state 0.
    recorder->complete(0, call);
    EXPECT_EQ(std::vector<std::string>{"getSessionsResult state=0 sessionArray=[]"}, recorder->lines.all());
    recorder->destroy();
}

// ---- receiver names ----

bool clientInterfaceCallTestIsUuidText(const ACE_CString& name) {
    // Checks the form only: 32 hex digits in either case and 4 hyphens, 36 characters in all.
    // Version and variant are looked at in the tests below. The pattern is compiled once and
    // reused.
    static const testing_util::Regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
    return testing_util::regexMatch(name.c_str(), uuid);
}

// Both makers, taken in turns, give UUID texts none of which repeats.
TEST(ReceiverNameTest, NamesAreFreshUuidTexts) {
    // One set for both makers, so a name that one gives after the other has given it counts as a
    // repeat too.
    std::set<std::string> names;
    for (int i = 0; i < 100; ++i) {
        const ACE_CString name = corvCDRMarshal::newReceiverName();
        const std::string text = corvCDRMarshal::newReceiverNameText();
        EXPECT_TRUE(clientInterfaceCallTestIsUuidText(name)) << name.c_str();
        EXPECT_TRUE(clientInterfaceCallTestIsUuidText(ACE_CString(text.c_str()))) << text;
        EXPECT_EQ(corvCDRMarshal::UUID_TEXT_LENGTH, text.size());
        names.insert(name.c_str());
        names.insert(text);
    }
    // 100 rounds of two names each; every repeat would make the set one smaller.
    EXPECT_EQ(200u, names.size());
}

// Names made on many threads at once, and UUIDs that ACE's generator makes
// between them, never repeat; each name is time-based (version 1, the
// standard variant) on the generator's node, stamped with the present time.
TEST(ReceiverNameTest, NamesStayUniqueAcrossThreadsAndBesideTheGenerator) {
    // Each thread makes 5000 pairs, one name from the maker and one from ACE, so 4 threads give
    // 40000 texts.
    constexpr int THREADS = 4;
    constexpr int EACH = 5000;
    // Sized before the threads start and not resized afterwards. Each thread appends only to the
    // list at its own index, so no lock is needed.
    std::vector<std::vector<std::string>> made(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < EACH; ++i) {
                made[t].push_back(corvCDRMarshal::newReceiverNameText());
                ACE_Utils::UUID byAce;
                // Asks ACE for the same kind of UUID, version 1 with the standard variant, and
                // from the shared instance. Only then could the two sources collide, which is what
                // the test looks for.
                ACE_Utils::UUID_GENERATOR::instance()->generate_UUID(byAce, 0x0001, 0x80);
                made[t].push_back(corvCDRMarshal::uuidText(byAce).c_str());
            }
        });
    // All threads must have ended before their lists are read.
    for (std::thread& thread : threads) thread.join();
    std::set<std::string> names;
    for (const auto& list : made) names.insert(list.begin(), list.end());
    // A text made twice, by any two threads or by both sources, would leave fewer than 40000
    // entries.
    EXPECT_EQ(2u * THREADS * EACH, names.size());

    // This UUID serves only to learn the node that the generator uses; its time is not looked at.
    ACE_Utils::UUID reference;
    ACE_Utils::UUID_GENERATOR::instance()->generate_UUID(reference, 0x0001, 0x80);
    const std::string text = corvCDRMarshal::newReceiverNameText();
    ACE_Utils::UUID parsed;
    parsed.from_string(ACE_CString(text.c_str()));
    // The top four bits of this field are the version; the low twelve belong to the time and are
    // masked out.
    EXPECT_EQ(0x1000, parsed.time_hi_and_version() & 0xF000) << text;
    // The standard variant is the bit pair 10 at the top, so of the masked bits 0xC0 only 0x80 may
    // remain.
    EXPECT_EQ(0x80, parsed.clock_seq_hi_and_reserved() & 0xC0) << text;
    // The node is the last group. It starts at 24, after groups of 8, 4, 4 and 4 digits and four
    // hyphens.
    EXPECT_EQ(std::string(corvCDRMarshal::uuidText(reference).c_str()).substr(24), text.substr(24)) << text;
    // Puts the 60-bit time together: 12 bits from the high field without its version, 16 from the
    // middle and 32 from the low one. The casts come before the shifts, which would otherwise
    // exceed the narrower type.
    const uint64_t ticks = (static_cast<uint64_t>(parsed.time_hi_and_version() & 0x0FFF) << 48) |
                           (static_cast<uint64_t>(parsed.time_mid()) << 32) | parsed.time_low();
    // UUID time counts steps of 100 nanoseconds from 1582. The constant moves it to the Unix epoch
    // and the division gives whole seconds: 25000000 ticks past the epoch give 2. A time before
    // the epoch would wrap to a huge number and fail the first check below.
    const uint64_t unixSeconds = (ticks - 0x01B21DD213814000ULL) / 10000000ULL;
    // Read after the name was made, so the name's second cannot be later than this one.
    const auto now = static_cast<uint64_t>(std::time(nullptr));
    EXPECT_LE(unixSeconds, now) << text;
    // Leaves up to five seconds between making the name and reading the clock, for a slow machine.
    EXPECT_GE(unixSeconds + 5, now) << text;
}

// The text is the UUID's own: every digit in its place, whatever its value.
TEST(ReceiverNameTest, UuidTextIsTheUuidsOwnText) {
    // The samples hold the smallest and largest digits that version and variant allow, and groups
    // with leading zeros such as 0f00 and 00000000ff0f, which a conversion without padding would
    // shorten.
    for (const char* text : {"00000000-0000-1000-8000-000000000000", "ffffffff-ffff-1fff-bfff-ffffffffffff",
                             "0123abcd-4567-19ef-a0b1-c2d3e4f50617", "80000001-0f00-10a0-8001-00000000ff0f"}) {
        ACE_Utils::UUID uuid;
        uuid.from_string(ACE_CString(text));
        // Compares ACE's own text first, so that if parsing had changed the value, the failure
        // would show here and not be blamed on uuidText.
        EXPECT_STREQ(text, uuid.to_string()->c_str());
        EXPECT_STREQ(text, corvCDRMarshal::uuidText(uuid).c_str());
    }
    // Generated values as well as chosen ones, with ACE's text as the reference.
    for (int i = 0; i < 100; ++i) {
        ACE_Utils::UUID made;
        ACE_Utils::UUID_GENERATOR::instance()->generate_UUID(made, 0x0001, 0x80);
        EXPECT_STREQ(made.to_string()->c_str(), corvCDRMarshal::uuidText(made).c_str());
    }
}

// Binds receivers on a real channel object. It owns every stub and receiver made in a test,
// whether or not the binding succeeded.
class ReceiverBindingTest : public ::testing::Test {
protected:
    // Stubs go first because they hand calls to the receivers; the channel, on which they were
    // bound, goes last.
    void TearDown() override {
        for (tranzo::Stub* stub : stubs) stub->destroy();
        for (auto* receiver : receivers) receiver->destroy();
        channel->destroy();
    }

    // Stored before it is returned, so a receiver whose binding fails is still destroyed.
    clientiftest::SessionRecorder* newReceiver() {
        receivers.push_back(new clientiftest::SessionRecorder());
        return receivers.back();
    }
    // The receiver's stub: bound under `name`, or under the name it reports.
    int32_t bind(ACE_CString& name) {
        // The name is passed by reference and may come back changed. As long as every bind
        // succeeds, stubs[i] and receivers[i] belong together, which the tests rely on.
        tranzo::Stub* stub = nullptr;
        const int32_t result = corvCDRMarshal::bindReceiver<IVorAPI2ORKSession>(channel, newReceiver(), name, stub);
        // A stub is given exactly when the result is 0; either one without the other fails here.
        EXPECT_EQ(result == 0, stub != nullptr);
        if (stub) stubs.push_back(stub);
        return result;
    }

    tranzo::Channel* channel = new tranzo::Channel("me", nullptr);
    std::vector<tranzo::Stub*> stubs;
    std::vector<clientiftest::SessionRecorder*> receivers;
};

// A name clash is not reported as an error: bindReceiver returns 0 and writes the new name into
// the caller's variable, so the caller has to use that variable afterwards.
TEST_F(ReceiverBindingTest, ANameAlreadyBoundOnTheChannelIsReplacedByANewUuidText) {
    ACE_CString first = corvCDRMarshal::newReceiverName();
    ASSERT_EQ(0, bind(first));
    // A copy, so that first still holds the bound name when second is rewritten.
    ACE_CString second = first;
    ASSERT_EQ(0, bind(second));
    EXPECT_NE(first, second);
    EXPECT_TRUE(clientInterfaceCallTestIsUuidText(second));

    // Each receiver gets the calls addressed to its own name.
    const std::string firstType = std::string(first.c_str()) + "::init";
    // Built from the rewritten name. With the name asked for, both types would be the same and the
    // delivery would show nothing.
    const std::string secondType = std::string(second.c_str()) + "::init";
    // Handed to the stub directly, as a channel would. release() gives up the smart pointer's
    // hold, so the block now belongs to the receiving side.
    stubs[0]->receive_CB(0, firstType.c_str(),
                         bodyBlock(bodyOf(IVorAPI2ORKSession::init_Call(ACE_CString("a")))).release(), channel);
    stubs[1]->receive_CB(0, secondType.c_str(),
                         bodyBlock(bodyOf(IVorAPI2ORKSession::init_Call(ACE_CString("b")))).release(), channel);
    // Comparing the whole list also proves that neither receiver got the other's call.
    EXPECT_EQ(std::vector<std::string>{"init state=0 receiverName='a'"}, receivers[0]->lines.all());
    EXPECT_EQ(std::vector<std::string>{"init state=0 receiverName='b'"}, receivers[1]->lines.all());
}

// The first half binds an unused name, which need not be a UUID text. The second half passes a
// null channel, an error that a new name could not cure.
TEST_F(ReceiverBindingTest, AFreeNameIsKeptAndAnyOtherFailureIsReturnedWithoutAStub) {
    ACE_CString name("chosen-by-caller");
    ASSERT_EQ(0, bind(name));
    EXPECT_EQ(ACE_CString("chosen-by-caller"), name);

    tranzo::Stub* stub = nullptr;
    ACE_CString unbound("x");
    // Calls bindReceiver directly, since the fixture's bind passes its own channel. The receiver
    // made here remains in the fixture's list and is destroyed there.
    EXPECT_EQ(-1, corvCDRMarshal::bindReceiver<IVorAPI2ORKSession>(nullptr, newReceiver(), unbound, stub));
    // The pointer was null before the call, so this shows that the failed binding stored nothing
    // in it.
    EXPECT_EQ(nullptr, stub);
}

}  // namespace
