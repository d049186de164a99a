// Registration, the event thread and recovery, against the fake daemon as
// a real process on loopback.
#include "testing/Eventually.h"
#include "ank/install/hux/rud/tests/RudClientFixture.h"
#include "ank/install/hux/rud/rud_backup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using testing_util::RudkdFake;

namespace {

struct AllocRow {
    std::string id, owner;
    std::vector<std::pair<std::string, int>> hosts;
};
struct ContainerRow {
    std::string id;
    int state;
    std::string allocId;
};

char* rudEventTestText(const std::string& value) { return const_cast<char*>(value.c_str()); }
char* rudEventTestText(const char* value) { return const_cast<char*>(value); }

// The reply body of a registration: the client, its allocations and
// containers, and an empty reclaim list.
std::string registerReply(const std::string& name, const std::vector<AllocRow>& allocs,
                          const std::vector<ContainerRow>& containers, int32_t flags = 0) {
    return rud_test::bodyHex([&](XDR* xdrs, PacketHeader* h) {
        rud_clientreg_t reg{rudEventTestText(name), rudEventTestText(""), nullptr, flags, 0};
        std::vector<rud_allocreq_t> requests(allocs.size());
        std::vector<rud_allocinfo_t> infos(allocs.size());
        std::vector<std::vector<rud_hostslots_t>> hosts(allocs.size());
        std::vector<std::vector<rud_attrlist_t>> attrs(allocs.size());
        for (size_t i = 0; i < allocs.size(); ++i) {
            requests[i] = rud_allocreq_t{rudEventTestText(allocs[i].owner), rudEventTestText("/cons"), rudEventTestText(""), rudEventTestText(""), 0, 0, 0, 0};
            for (const auto& host : allocs[i].hosts) hosts[i].push_back(rud_hostslots_t{rudEventTestText(host.first), host.second});
            attrs[i].resize(hosts[i].size());
            infos[i] = rud_allocinfo_t{};
            infos[i].allocId = rudEventTestText(allocs[i].id);
            infos[i].request = &requests[i];
            infos[i].hostCount = static_cast<int32_t>(hosts[i].size());
            infos[i].hosts = hosts[i].data();
            infos[i].hostAttrs = attrs[i].data();
        }
        rud_allocinfolist_t allocList{static_cast<int32_t>(infos.size()), infos.data()};
        std::vector<rud_containerinfo_t> rows(containers.size());
        std::vector<rud_containerSpec_t> specs(containers.size());
        for (size_t i = 0; i < containers.size(); ++i) {
            rows[i] = rud_containerinfo_t{};
            rud_init_containerSpec(&specs[i]);
            rows[i].containerId = rudEventTestText(containers[i].id);
            rows[i].state = containers[i].state;
            rows[i].allocId = rudEventTestText(containers[i].allocId);
            rows[i].spec = &specs[i];
            rud_init_procinfo(&rows[i].procInfo);
            rud_init_usage(&rows[i].usage);
        }
        rud_containerinfolist_t containerList{static_cast<int32_t>(rows.size()), rows.data()};
        rud_reclaimlist_t reclaims{};
        return xdr_rud_clientreg_(xdrs, &reg, h) && xdr_rud_allocinfolist_(xdrs, &allocList, h) &&
               xdr_rud_containerinfolist_(xdrs, &containerList, h) && xdr_rud_reclaimlist_(xdrs, &reclaims, h);
    });
}

std::string allocEvent(const std::string& id, const std::string& host, int slots) {
    return rud_test::bodyHex([&](XDR* xdrs, PacketHeader* h) {
        rud_hostslots_t hostSlots{rudEventTestText(host), slots};
        rud_attrlist_t attrs{};
        rud_allocreply_t reply{rudEventTestText(id), rudEventTestText("/cons"), 1, &hostSlots, &attrs, rudEventTestText("me")};
        return xdr_rud_allocreply_(xdrs, &reply, h) != 0;
    });
}

std::string containerEvent(const std::string& id, int state) {
    return rud_test::bodyHex([&](XDR* xdrs, PacketHeader* h) {
        rud_containerstatechg_t change{rudEventTestText(id), state, rudEventTestText("A1"), rudEventTestText("me"), 0, 0};
        return xdr_rud_containerstatechg_(xdrs, &change, h) != 0;
    });
}

// The client record of a registration request the fake received.
rud_clientreg_t decodeRegistration(const testing_util::RudkdMessage& message) {
    rud_clientreg_t reg{};
    XDR xdrs;
    xdrmem_create(&xdrs, const_cast<char*>(message.body.data()), static_cast<uint32_t>(message.body.size()),
                  XDR_DECODE);
    PacketHeader h = rud_test::header(5);
    EXPECT_TRUE(xdr_rud_clientreg_(&xdrs, &reg, &h));
    return reg;
}

struct RudEventTestHandleCloser {
    void operator()(RudHandle* handle) const { rud_close(handle); }
};
using RudEventTestHandle = std::unique_ptr<RudHandle, RudEventTestHandleCloser>;

// A registration record with the callbacks (or none) and its result lists.
struct Registration {
    rud_clientreg_t reg{};
    rud_allocinfolist_t allocs{};
    rud_containerinfolist_t containers{};
    rud_reclaimlist_t reclaims{};
    explicit Registration(RudCallbacks* callbacks, int32_t flags = 0, int32_t timeToLive = 0) {
        reg.name = strdup("me");
        reg.description = strdup("test client");
        reg.handlers = callbacks;
        reg.flags = flags;
        reg.timeToLive = timeToLive;
    }
    ~Registration() {
        std::free(reg.name);
        std::free(reg.description);
        rud_destroy_allocinfolist(&allocs);
        rud_destroy_containerinfolist(&containers);
        rud_destroy_reclaimlist(&reclaims);
    }
    int registerOn(RudHandle* handle) { return rud_register2(handle, &reg, &allocs, &containers, &reclaims); }
};

}  // namespace

TEST(RudRegister, ChecksComeFirstAndWithoutCallbacksNoThreadStarts) {
    RudkdFake fake("4 reply body=" + registerReply("given-name", {{"A1", "me", {{"h1", 2}}}}, {}) + "\n");
    RudEventTestHandle handle(rud_test::openOn(fake));
    ASSERT_TRUE(handle);

    Registration outOfRange(nullptr, 2, 35791395);
    rud_errno = 0;
    EXPECT_EQ(-1, outOfRange.registerOn(handle.get()));
    EXPECT_EQ(39, rud_errno);
    EXPECT_EQ(-1, rud_register2(handle.get(), &outOfRange.reg, nullptr, &outOfRange.containers, nullptr));
    EXPECT_EQ(1, rud_errno);
    EXPECT_TRUE(fake.messages(4).empty()) << "refused before anything is sent";

    Registration plain(nullptr, 2, 35791394);
    std::free(plain.reg.name);
    plain.reg.name = nullptr;
    ASSERT_EQ(0, plain.registerOn(handle.get())) << rud_errno;
    EXPECT_STREQ("given-name", plain.reg.name) << "the name the daemon assigned";
    EXPECT_EQ(1, plain.allocs.count);
    EXPECT_FALSE(handle->hasThread);
    EXPECT_EQ(0, hashTabLookup_(handle->backup->allocs, "A1") != nullptr) << "no backup without callbacks";

    Registration again(nullptr);
    EXPECT_EQ(-1, again.registerOn(handle.get()));
    EXPECT_EQ(1, rud_errno) << "already registered";
}

TEST(RudEvents, EventsReachTheirSlotsAndUnregisterEndsTheThread) {
    const std::string uname = rud_test::bodyHex([](XDR* xdrs, PacketHeader* h) {
        rud_uname_t record{rudEventTestText("cl1"), rudEventTestText("v"), 1.0f, 0};
        rud_uname_t* pointer = &record;
        return xdr_rud_uname_(xdrs, &pointer, h) != 0;
    });
    RudkdFake fake("4 reply body=" + registerReply("me", {}, {}) + " after=27:" + allocEvent("A1", "h1", 2) +
                   " after=51:" + containerEvent("C1", 1) + "\n0 reply body=" + uname +
                   " before=27:" + allocEvent("A2", "h2", 1) + "\n");
    RudEventTestHandle handle(rud_test::openOn(fake));
    ASSERT_TRUE(handle);
    rud_test::CallbackLog log;
    Registration registration(log.table());
    ASSERT_EQ(0, registration.registerOn(handle.get())) << rud_errno;
    EXPECT_TRUE(handle->hasThread);
    ASSERT_TRUE(log.waitFor(2));
    EXPECT_EQ((std::vector<std::string>{"0:A1/h1=2", "2:C1=1"}), log.entries());

    // An event that came before a reply: the reply is returned, slot 0
    // gets the event afterwards from the queue.
    rud_uname_t* answer = rud_uname(handle.get());
    ASSERT_NE(nullptr, answer) << rud_errno;
    rud_free_uname(answer);
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ("0:A2/h2=1", log.entries()[2]);

    ASSERT_EQ(0, rud_unregister(handle.get())) << rud_errno;
    const std::vector<testing_util::RudkdMessage> sent = fake.messages(6);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(rud_test::bytes("00000002 6D650000"), sent[0].body) << "the client name";
    EXPECT_TRUE(testing_util::eventually([&] { return pthread_tryjoin_np(handle->thread, nullptr) == 0; }, 5000))
        << "the thread ends at its next wake-up";
    handle->hasThread = false;
    rud_errno = 0;
    EXPECT_EQ(-1, rud_unregister(handle.get()));
    EXPECT_EQ(19, rud_errno);
}

TEST(RudEvents, AnIdleLinkIsProbedAndSilenceAfterAProbeLosesIt) {
    const std::string reply = registerReply("me", {}, {});
    RudkdFake fake("4 reply body=" + reply + "\n");
    RudEventTestHandle handle(rud_test::openOn(fake, 2));
    ASSERT_TRUE(handle);
    rud_test::CallbackLog log;
    Registration registration(log.table());
    ASSERT_EQ(0, registration.registerOn(handle.get()));
    ASSERT_TRUE(fake.waitMessages(106, 1)) << "a probe after the read time-out of silence";
    EXPECT_TRUE(log.entries().empty()) << "answered probes keep the link";

    fake.setScript("4 reply body=" + reply + "\n106 silent\n");
    ASSERT_TRUE(log.waitFor(2, 30000));
    EXPECT_EQ((std::vector<std::string>{"4", "5"}), log.entries()) << "lost, then recovered on the same fake";
    EXPECT_EQ(2u, fake.messages(4).size()) << "registered again";
}

TEST(RudRecovery, DifferencesAreReplayedInOrderAndRequestsWaitWith64) {
    RudkdFake fake("4 reply body=" + registerReply("me", {{"A1", "me", {{"hA", 4}}}}, {{"C1", 1, "A1"}}, 4) + "\n");
    RudEventTestHandle handle(rud_test::openOn(fake, 5));
    ASSERT_TRUE(handle);
    rud_test::CallbackLog log;
    Registration registration(log.table(), 4);
    ASSERT_EQ(0, registration.registerOn(handle.get())) << rud_errno;

    fake.stop();
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_EQ("4", log.entries()[0]);
    rud_errno = 0;
    EXPECT_EQ(nullptr, rud_uname(handle.get()));
    EXPECT_EQ(64, rud_errno) << "requests fail at once during recovery";

    fake.restart("4 reply body=" + registerReply("me", {{"A1", "me", {{"hA", 2}}}}, {}) + "\n");
    ASSERT_TRUE(log.waitFor(4, 30000));
    EXPECT_EQ((std::vector<std::string>{"4", "2:C1=0", "1:A1/hA=2", "5"}), log.entries());

    const std::vector<testing_util::RudkdMessage> sent = fake.messages(4);
    ASSERT_EQ(2u, sent.size()) << "the first registration and the one of recovery";
    rud_clientreg_t again = decodeRegistration(sent[1]);
    EXPECT_EQ(0, again.flags & 4) << "re-registration clears the bit of value 4";
    xdr_free_(reinterpret_cast<rudxdrproc_t>(xdr_rud_clientreg_), &again, nullptr);
    HandleLock lock(handle.get());
    EXPECT_EQ(4, handle->registration->flags & 4) << "the handle's copy keeps it";
    auto* alloc = static_cast<BackupAlloc*>(hashTabLookup_(handle->backup->allocs, "A1"));
    ASSERT_NE(nullptr, alloc);
    EXPECT_EQ(nullptr, hashTabLookup_(handle->backup->containers, "C1")) << "the vanished container left the backup";
}

TEST(RudRecovery, ARefusedReRegistrationCallsSlot6AndEndsTheThread) {
    RudkdFake fake("4 reply body=" + registerReply("me", {}, {}) + "\n");
    RudEventTestHandle handle(rud_test::openOn(fake, 5));
    ASSERT_TRUE(handle);
    rud_test::CallbackLog log;
    Registration registration(log.table());
    ASSERT_EQ(0, registration.registerOn(handle.get()));
    fake.restart("4 reply status=33\n");
    ASSERT_TRUE(log.waitFor(2, 30000));
    EXPECT_EQ((std::vector<std::string>{"4", "6:19"}), log.entries());
    EXPECT_TRUE(testing_util::eventually([&] { return pthread_tryjoin_np(handle->thread, nullptr) == 0; }, 5000));
    handle->hasThread = false;
}

TEST(RudRecovery, AReleaseReachesTheBackupOnlyAfterTheDaemonAcceptedIt) {
    RudkdFake fake("4 reply body=" + registerReply("me", {{"A1", "me", {{"h1", 3}, {"h2", 1}}}}, {}) +
                   "\n47 error status=20 times=1\n");
    RudEventTestHandle handle(rud_test::openOn(fake, 5));
    ASSERT_TRUE(handle);
    rud_test::CallbackLog log;
    Registration registration(log.table());
    ASSERT_EQ(0, registration.registerOn(handle.get()));

    rud_hostslots_t one{rudEventTestText("h1"), 1};
    rud_releasereq_t release{rudEventTestText("A1"), 1, &one, 0};
    rud_errno = 0;
    EXPECT_EQ(-1, rud_release(handle.get(), &release));
    EXPECT_EQ(20, rud_errno) << "refused: the backup keeps its 3 slots";
    EXPECT_EQ(0, rud_release(handle.get(), &release)) << rud_errno;

    // The daemon, restarted, reports what the client holds after the one
    // accepted release: recovery finds nothing to replay.
    fake.restart("4 reply body=" + registerReply("me", {{"A1", "me", {{"h1", 2}, {"h2", 1}}}}, {}) + "\n");
    ASSERT_TRUE(log.waitFor(2, 30000));
    EXPECT_EQ((std::vector<std::string>{"4", "5"}), log.entries());
}
