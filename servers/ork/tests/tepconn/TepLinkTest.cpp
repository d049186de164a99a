// The session manager's instance-manager listener with instance managers in
// processes of their own, on loopback: the stand-in ork_tep_link_peer, which
// prints every ITepSession call it receives, and the instance manager
// program whose service instances are doubles.
#include "servers/ork/tests/TepConnectionDoubles.h"

#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/ork/admin/OrkAdminManager.h"
#include "profile/tests/ProfileDocuments.h"
#include "testing/TempDir.h"
#include "servers/ork/contracts/OrkErrors.h"
#include "common/wire/VorVersion.h"
#include "resource/XrmResource.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <sstream>

// The levels the process remembers for its applications outlive a test.
class OrkAdminManagerTestAccess {
public:
    static void forgetLevels() {
        // The levels live in the manager singleton, so a level stored for appL in one test would
        // be sent to the next test's peer on registration. A test that expects only the allocation
        // in calls() would then see an extra setLogLevel line.
        TepConnectionManager::instance()->logLevels().clear();
    }
};

namespace {

using tepconntest::ArmEvent;
using tepconntest::RecordingARM;
using testing_util::eventually;
using testing_util::LogCollector;
typedef TepConnectionObjectTestAccess Access;

const int WAIT_MS = 30000;

// One stand-in instance manager and the lines it printed.
class Peer {
public:
    // The child's standard output goes to this file, which lines() reads again from its start on
    // each call. Lines are therefore not used up by a wait, and a later count still sees the
    // earlier ones.
    Peer(const std::string& address, const std::string& name, const std::string& outputFile)
        : file_(outputFile), process_({TEP_LINK_PEER, address, name}, {}, "", outputFile) {}
    ~Peer() { stop(); }

    void send(const std::string& command) { process_.writeInput(command + "\n"); }
    // Closing the input ends the peer's command loop, after which it tears its channel down and
    // returns 0, the exit status expected here. The flag makes a second call do nothing, so a test
    // may stop a peer that the destructor will stop again.
    void stop() {
        if (stopped_) return;
        stopped_ = true;
        process_.closeInput();
        EXPECT_EQ(0, process_.wait());
    }

    std::vector<std::string> lines() const {
        std::vector<std::string> all;
        std::istringstream text(testing_util::readFile(file_));
        for (std::string line; std::getline(text, line);) all.push_back(line);
        return all;
    }
    // The calls as their typed methods got them, in arrival order.
    std::vector<std::string> calls() const {
        std::vector<std::string> found;
        // Only the typed lines contain " state="; the connected, raw, closed and sent lines of the
        // peer do not, so what remains can be compared with a full expected list.
        for (const std::string& line : lines())
            if (line.find(" state=") != std::string::npos) found.push_back(line);
        return found;
    }
    size_t countStarting(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& line : lines()) n += line.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    bool waitFor(const std::string& prefix, size_t times = 1) const {
        return eventually([&] { return countStarting(prefix) >= times; }, WAIT_MS);
    }

private:
    std::string file_;
    testing_util::ChildProcess process_;
    bool stopped_ = false;
};

// Gives the three words the peer's register command reads as major, minor and patch, moved from
// the product's own version. If that were 5.1.2, the offsets (0, 1) would give "5 1 3" and (1, 0)
// would give "5 2 2".
std::string versionWords(int32_t minorOffset, int32_t patchOffset) {
    const VorVersion& own = vor::productVersion();
    return std::to_string(own.getMajor()) + " " + std::to_string(own.getMinor() + minorOffset) + " " +
           std::to_string(own.getPatch() + patchOffset);
}

// The application, consumer and service names repeat the profile loaded in SetUp(), and 'osA'
// repeats the value given to the slot. A change there must be made here too, since the tests
// compare the whole line.
const char* const ALLOCATION =
    "GroupAllocateService state=0 params=('appL','osA','c1') "
    "serviceList=['<Service name=\"a\"/>','<Service name=\"b\"/>'] versionList=['pkgA':'1.0','pkgB':'2.0']";

class TepLinkTest : public ProfileTest {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }

    void SetUp() override {
        ProfileTest::SetUp();
        load(profileXml("<Consumer applicationName=\"appL\" consumerId=\"c1\"/>"
                        "<Service name=\"a\" default=\"true\"><osTypes/></Service>"
                        "<Service name=\"b\"><osTypes/></Service>"));
        arm = new RecordingARM(Ref<IApplicationProfile>(profile.get()));
        // Port 0 lets the system choose a free port, so the real one is known only after startup()
        // and is read back from the listen URL. The text after the last colon is the port; colons
        // earlier in the URL do not matter to rfind().
        manager->init("0.0.0.0:0");
        ASSERT_TRUE(manager->startup());
        const std::string url = manager->getListenUrl().c_str();
        ASSERT_NE(std::string::npos, url.rfind(':')) << url;
        port = url.substr(url.rfind(':') + 1);
        address = "127.0.0.1:" + port;
        // The id must be registered before a peer connects under it, because the manager closes a
        // connection whose id it does not know.
        ASSERT_EQ(0, manager->registerResource(Ref<IARM>(arm.get()), "tep-1", slot));
    }
    void TearDown() override {
        OrkAdminManagerTestAccess::forgetLevels();
        // The peers end first, which also checks their exit status, while the manager is still
        // running. Unregistering an id that is not in the table returns 0, so both ids are tried
        // whichever of them the test used; the last error is then taken and deleted so that the
        // next test starts without one.
        peers.clear();
        for (const char* id : {"tep-1", "tep-x"}) manager->unRegisterResource(id);
        delete vor::takeLastError();
        manager->clean();
        ProfileTest::TearDown();
    }

    Peer& startPeer(const std::string& name) {
        // The number of peers so far makes the file name, so the first peer writes peer0.out and
        // the second peer1.out. The vector holds pointers, so a reference returned earlier stays
        // valid when another peer is added.
        peers.emplace_back(new Peer(address, name, folder.file("peer" + std::to_string(peers.size()) + ".out")));
        Peer& peer = *peers.back();
        // This is the peer's own view of the connect. The manager may bind the connection to its
        // object a little later, so a test that depends on the binding must wait for
        // Access::isBound() as well.
        EXPECT_TRUE(peer.waitFor("connected 0"));
        return peer;
    }
    // A peer registered as tep-1 whose allocation request has arrived.
    Peer& registeredPeer() {
        Peer& peer = startPeer("tep-1");
        // The info word 4321 comes back from getTepPid(). The patch number is one above the
        // product's, so each test built on this peer also relies on a patch difference being
        // accepted.
        peer.send("register tep-1 4321 " + versionWords(0, 1));
        EXPECT_TRUE(peer.waitFor("GroupAllocateService state=0"));
        return peer;
    }
    Ref<IVorTep> registered() { return TepConnectionManagerTestAccess::find("tep-1"); }

    TepConnectionManager* manager = TepConnectionManager::instance();
    testing_util::TempDir folder;
    Ref<IXrmRes> slot{new XrmResource("h1", 1.0f, "osA", "c1-alloc", "c1")};
    Ref<RecordingARM> arm;
    std::string port;
    std::string address;
    std::vector<std::unique_ptr<Peer>> peers;
};

TEST_F(TepLinkTest, ARegistrationGetsTheStoredLogLevelsInLoggerOrderThenTheAllocationRequest) {
    OrkAdminManager::instance()->setLogLevel("appL", "tep.b", 3);
    OrkAdminManager::instance()->setLogLevel("appL", "tep.a", 5);
    Peer& peer = registeredPeer();
    EXPECT_EQ((std::vector<std::string>{"setLogLevel state=0 loggerName='tep.a' level=5",
                                        "setLogLevel state=0 loggerName='tep.b' level=3", ALLOCATION}),
              peer.calls());
    EXPECT_STREQ("4321", registered()->getTepPid().c_str());
}

TEST_F(TepLinkTest, WithoutStoredLevelsOnlyTheAllocationIsSentAndAnEmptyIdChangesNothing) {
    Peer& peer = startPeer("tep-1");
    // The peer sends "-" as an empty id. Had that call registered the instance manager, the
    // process id would be 1111 or a second allocation would appear; the single allocation and 4321
    // show that only the second call counted.
    peer.send("register - 1111 " + versionWords(0, 0));
    peer.send("register tep-1 4321 " + versionWords(0, 0));
    ASSERT_TRUE(peer.waitFor("GroupAllocateService state=0"));
    EXPECT_EQ(std::vector<std::string>{ALLOCATION}, peer.calls());
    EXPECT_STREQ("4321", registered()->getTepPid().c_str());
}

TEST_F(TepLinkTest, AnotherMinorVersionIsToldToTheResourceManagerAndGetsNoServices) {
    Peer& peer = startPeer("tep-1");
    peer.send("register tep-1 4321 " + versionWords(1, 0));
    ASSERT_TRUE(arm->waitFor("onReady"));
    const ArmEvent event = arm->events()[0];
    EXPECT_EQ(tepconn::VERSION_MISMATCH, event.code);
    EXPECT_EQ("Error - Version Mismatched.", event.errorName);
    EXPECT_EQ(registered().get(), event.tep);
    // A later call on the same channel arrives after anything sent before it.
    registered()->setLogLevel("marker", 2);
    ASSERT_TRUE(peer.waitFor("setLogLevel state=0 loggerName='marker' level=2"));
    EXPECT_EQ(0u, peer.countStarting("GroupAllocateService"));
}

TEST_F(TepLinkTest, AClosedConnectionIsReportedOnceWithItsArguments) {
    LogCollector log("ork.orkbackend.TepConnectionObject", log4cxx::Level::getDebug());
    Peer& peer = registeredPeer();
    Ref<IVorTep> tep = registered();
    peer.send("close");
    ASSERT_TRUE(arm->waitFor("OnTepCommLost"));
    const ArmEvent event = arm->eventsOf("OnTepCommLost")[0];
    EXPECT_EQ(tepconn::COMMUNICATION_LOST, event.code);
    EXPECT_FALSE(event.withSession);
    EXPECT_EQ("", event.serviceName);
    EXPECT_EQ(tep.get(), event.tep);
    // The arguments are the id, the process id, the service id, the service's process id, the host
    // and the application. The peer never answered its allocation, so no service is known and the
    // third and fourth are "" and "0".
    EXPECT_EQ((std::vector<std::string>{"tep-1", "4321", "", "0", "h1", "appL"}), event.errorArguments);
    // A request failing afterwards finds the report made.
    Access::of(tep).registerForCommLost(tepconn::TASK_NOT_SENT, Ref<ISSN>());
    ASSERT_TRUE(log.waitFor("DEBUG", "TepConnectionObject::commLost exit.", nullptr, WAIT_MS));
    EXPECT_EQ(1u, arm->eventsOf("OnTepCommLost").size());
    EXPECT_FALSE(tep->isAvailable());
}

TEST_F(TepLinkTest, APeerUnderAnUnregisteredIdIsLeftAloneAndNotPickedUpLater) {
    LogCollector log("ork.tepconnection.TepConnectionManager", log4cxx::Level::getDebug());
    Peer& peer = startPeer("tep-x");
    ASSERT_TRUE(peer.waitFor("closed"));
    EXPECT_TRUE(log.contains("DEBUG", "TepConnectionObject::accept_CB() :  Tep with tepId='tep-x' is not registered. "
                                      "Can not find it in a m_registeredSResMap. "));
    ASSERT_EQ(0, manager->registerResource(Ref<IARM>(arm.get()), "tep-x", slot));
    EXPECT_FALSE(Access::isBound(TepConnectionManagerTestAccess::find("tep-x")));
}

TEST_F(TepLinkTest, ASecondConnectionUnderABoundIdIsClosedAndTheFirstStays) {
    LogCollector log("ork.orkbackend.TepConnectionObject", log4cxx::Level::getWarn());
    Peer& first = registeredPeer();
    Peer& second = startPeer("tep-1");
    ASSERT_TRUE(second.waitFor("closed"));
    EXPECT_TRUE(log.contains("WARN", "is already bound to a connection"));
    registered()->setLogLevel("marker", 1);
    EXPECT_TRUE(first.waitFor("setLogLevel state=0 loggerName='marker' level=1"));
    EXPECT_TRUE(arm->eventsOf("OnTepCommLost").empty());
}

TEST_F(TepLinkTest, APeerOfAnotherUserIsClosedUnansweredAndBindsNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a peer as another user";
    LogCollector log("tranzo.ChannelAcceptor", log4cxx::Level::getWarn());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit 0 only when the connection ends without a single byte.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        // A plain socket sends no handshake and sees whatever the listener writes. recv() returns
        // 0 only when the other side closed in order without data; a byte or an error gives exit
        // code 4, a failed connect 3 and a failed change of user 2. The child leaves by _exit() so
        // that the test program's exit handlers do not run in the copy.
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(std::stoi(port)));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) _exit(3);
        char byte;
        _exit(recv(fd, &byte, 1, 0) == 0 ? 0 : 4);
    }
    int status = -1;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_EQ(0, WEXITSTATUS(status));
    std::string line;
    ASSERT_TRUE(log.waitFor("WARN", "(user 65534) refused", &line, WAIT_MS));
    EXPECT_NE(std::string::npos, line.find("connection from 127.0.0.1:")) << line;
    EXPECT_FALSE(Access::isBound(registered()));
}

TEST_F(TepLinkTest, CleanUpDeregistersOnceAndTheObjectLeavesTheTableOnceItIsWritten) {
    LogCollector log("ork.tepconnection.TepConnectionManager", log4cxx::Level::getDebug());
    Peer& peer = registeredPeer();
    Ref<IVorTep> tep = registered();
    EXPECT_EQ(0, manager->unRegisterResource("tep-1"));
    ASSERT_TRUE(peer.waitFor("raw ITepSession::Deregister "));
    std::string body;
    // The prefix "raw ITepSession::Deregister" is 27 characters long, and the body starts after
    // the space that follows, at 28. The eight hex digits are four bytes; the second one, digits 2
    // and 3, is not compared.
    for (const std::string& line : peer.lines())
        if (line.compare(0, 27, "raw ITepSession::Deregister") == 0) body = line.substr(28);
    ASSERT_EQ(8u, body.size()) << body;
    EXPECT_EQ("01", body.substr(0, 2));
    EXPECT_EQ("0000", body.substr(4));
    ASSERT_TRUE(eventually([] { return !TepConnectionManagerTestAccess::find("tep-1"); }, WAIT_MS));
    EXPECT_EQ(0, manager->unRegisterResource("tep-1"));
    EXPECT_TRUE(log.contains("DEBUG", "Tep with tepId='tep-1' is not registered. Can not find it in a "
                                      "m_registeredSResMap. "));

    // The object has left the table, but the held reference and the open connection still work.
    // The second clean-up returns 0 and sends nothing: when the later marker arrives, the count of
    // Deregister lines is still 1.
    EXPECT_EQ(0, tep->cleanUp());
    tep->setLogLevel("marker", 4);
    ASSERT_TRUE(peer.waitFor("setLogLevel state=0 loggerName='marker' level=4"));
    EXPECT_EQ(1u, peer.countStarting("Deregister state=0 opCode=0"));

    // The channel ends while cleaning up: no loss, a clean-up notice.
    peer.send("close");
    ASSERT_TRUE(arm->waitFor("OnTepCleanup"));
    EXPECT_EQ(0, arm->eventsOf("OnTepCleanup")[0].code);
    EXPECT_TRUE(arm->eventsOf("OnTepCommLost").empty());
}

// A deregistration asked before the instance manager registered waits for
// its Register, since a call sent earlier would reach it before it receives;
// it then goes out alone, with no allocation. Once registered it goes at once.
TEST_F(TepLinkTest, ADeregistrationAskedBeforeTheRegistrationGoesOutWhenItArrivesInsteadOfTheAllocation) {
    enum When { BeforeConnecting, ConnectedNotRegistered, Registered };
    const struct {
        const char* name;
        When when;
        int32_t result;
    } cases[] = {
        {"before it connects", BeforeConnecting, 1},
        {"connected, not registered", ConnectedNotRegistered, 1},
        {"registered", Registered, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so events of the case before cannot satisfy the waits or
        // spoil the checks for no event. From the second pass on the id is free again, because the
        // pass before waited until its object had left the table.
        arm = new RecordingARM(Ref<IApplicationProfile>(profile.get()));
        ASSERT_EQ(0, manager->registerResource(Ref<IARM>(arm.get()), "tep-1", slot));
        const Ref<IVorTep> tep = registered();
        Peer* peer = nullptr;
        if (c.when == Registered) {
            peer = &registeredPeer();
            EXPECT_EQ(c.result, tep->cleanUpOnceRegistered());
        } else {
            if (c.when == BeforeConnecting) {
                EXPECT_EQ(c.result, tep->cleanUpOnceRegistered());
            }
            peer = &startPeer("tep-1");
            // The object must be bound here, otherwise the connected case could ask for the
            // deregistration before the manager has the connection and would repeat the first
            // case.
            ASSERT_TRUE(eventually([&] { return Access::isBound(tep); }, WAIT_MS));
            if (c.when == ConnectedNotRegistered) {
                EXPECT_EQ(c.result, tep->cleanUpOnceRegistered());
            }
            EXPECT_EQ(0u, peer->countStarting("raw "));
            peer->send("register tep-1 4321 " + versionWords(0, 0));
        }
        ASSERT_TRUE(peer->waitFor("Deregister state=0 opCode=0"));
        ASSERT_TRUE(eventually([] { return !TepConnectionManagerTestAccess::find("tep-1"); }, WAIT_MS));
        // Whatever the registration sent came before this marker.
        tep->setLogLevel("marker", 4);
        ASSERT_TRUE(peer->waitFor("setLogLevel state=0 loggerName='marker' level=4"));
        EXPECT_EQ(1u, peer->countStarting("Deregister state=0"));
        // In the registered case the single allocation is the one registeredPeer() waited for,
        // sent before the deregistration was asked. In the other two the Register call is answered
        // by the deregistration alone.
        EXPECT_EQ(c.when == Registered ? 1u : 0u, peer->countStarting("GroupAllocateService"));
        peer->send("close");
        ASSERT_TRUE(arm->waitFor("OnTepCleanup"));
        EXPECT_TRUE(arm->eventsOf("OnTepCommLost").empty());
        EXPECT_TRUE(arm->eventsOf("onReady").empty());
    }
}

// The instance manager program told to end before it registered (its
// application went out of service while it started): it ends at once,
// deregistered, and logs no error.
TEST_F(TepLinkTest, AnInstanceManagerToldToEndBeforeItRegisteredEndsWithoutAnError) {
    const Ref<IVorTep> tep = registered();
    EXPECT_EQ(1, tep->cleanUpOnceRegistered());
    testing_util::ChildProcess instanceManager({TEP_DOUBLE_HOST, address, "--id", "tep-1", "--log", "INFO"}, {}, "",
                                               folder.file("tep.out"));
    EXPECT_EQ(0, instanceManager.wait(WAIT_MS)) << testing_util::readFile(folder.file("tep.out"));
    const std::string out = testing_util::readFile(folder.file("tep.out"));
    EXPECT_EQ(std::string::npos, out.find("ERROR")) << out;
    ASSERT_TRUE(arm->waitFor("OnTepCleanup"));
    EXPECT_TRUE(arm->eventsOf("onReady").empty());
    EXPECT_TRUE(arm->eventsOf("OnTepCommLost").empty());
}

// The instance manager itself: it registers, is allocated the
// application's services, answers, and ends when it is deregistered.
TEST_F(TepLinkTest, TheInstanceManagerRegistersIsAllocatedItsServicesAndEndsWhenDeregistered) {
    testing_util::ChildProcess instanceManager({TEP_DOUBLE_HOST, address, "--id", "tep-1", "--log", "WARN"}, {}, "",
                                               folder.file("tep.out"));
    ASSERT_TRUE(arm->waitFor("onReady", 1, WAIT_MS)) << testing_util::readFile(folder.file("tep.out"));
    const ArmEvent ready = arm->eventsOf("onReady")[0];
    Ref<IVorTep> tep = registered();
    EXPECT_EQ(tep.get(), ready.tep);
    EXPECT_EQ(0, ready.code) << std::hex << ready.code;
    // Its service instances are doubles: each answers without a service name
    // and the group without a decision.
    EXPECT_EQ("", ready.serviceName);
    EXPECT_EQ("0,0,0,0", ready.decision);
    // The answer named no service, so the service is kept under the empty name, and "" is the key
    // that finds it here and in isServiceReady().
    EXPECT_NE("", std::string(Access::of(tep).getServiceId("").c_str()));
    EXPECT_TRUE(tep->isServiceReady(""));
    EXPECT_EQ(std::to_string(instanceManager.pid()), tep->getTepPid().c_str());

    EXPECT_EQ(0, manager->unRegisterResource("tep-1"));
    EXPECT_EQ(0, instanceManager.wait(WAIT_MS));
    ASSERT_TRUE(arm->waitFor("OnTepCleanup"));
    EXPECT_TRUE(arm->eventsOf("OnTepCommLost").empty());
}

}  // namespace
