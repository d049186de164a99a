// The operations against the fake daemon: what is refused before anything
// is sent, the exact bodies sent, and the results worked on after the reply.
#include "ank/install/hux/rud/tests/RudClientFixture.h"
#include "ank/base/proc/sigtable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

using testing_util::RudkdFake;

namespace {

struct RudOpsTestHandleCloser {
    void operator()(RudHandle* handle) const { rud_close(handle); }
};
using RudOpsTestHandle = std::unique_ptr<RudHandle, RudOpsTestHandleCloser>;

char* rudOpsTestText(const char* value) { return const_cast<char*>(value); }

// Decodes the body of a message the fake received.
template <typename Record>
bool decodeSent(const testing_util::RudkdMessage& message, int (*codec)(XDR*, Record*, PacketHeader*), Record* out) {
    XDR xdrs;
    xdrmem_create(&xdrs, const_cast<char*>(message.body.data()), static_cast<uint32_t>(message.body.size()),
                  XDR_DECODE);
    PacketHeader h = rud_test::header(5);
    return codec(&xdrs, out, &h) != 0;
}

std::string textReply(const char* value) {
    return rud_test::bodyHex([&](XDR* xdrs, PacketHeader* h) {
        rud_text_t record{rudOpsTestText(value)};
        rud_text_t* pointer = &record;
        return xdr_rud_text_(xdrs, &pointer, h) != 0;
    });
}

}  // namespace

TEST(RudOperations, RefusedArgumentsSendNothing) {
    RudkdFake fake;
    RudOpsTestHandle handle(rud_test::openOn(fake));
    ASSERT_TRUE(handle);

    rud_consumer_t z{};
    z.name = rudOpsTestText("z");
    char* emptyText[] = {rudOpsTestText("")};
    rud_consumer_t withEmptyText{};
    withEmptyText.name = rudOpsTestText("c");
    withEmptyText.count1 = 1;
    withEmptyText.list1 = emptyText;
    char slash[] = "/";
    rud_containerSpec_t* spec = rud_create_containerSpec();
    spec->command = strdup("run");
    spec->limits[RUD_RLIMIT_CPU].soft = -2;
    rud_startreq_t start{};
    start.allocId = rudOpsTestText("A1");
    start.hostName = rudOpsTestText("h1");
    start.spec = spec;
    rud_allocreq_t noConsumer{};
    rud_releasereq_t noId{};
    char* id = nullptr;

    struct Case {
        const char* name;
        std::function<int()> call;
        int error;
    } cases[] = {
        {"modify /x/y with a record named z", [&] { return rud_modifyconsumer(handle.get(), "/x/y", &z); }, 1},
        {"modify the root", [&] { return rud_modifyconsumer(handle.get(), "/", &z); }, 1},
        {"add with an empty text in a list", [&] { return rud_addconsumer(handle.get(), "/", &withEmptyText); }, 1},
        {"add under a relative path", [&] { return rud_addconsumer(handle.get(), "x", &z); }, 1},
        {"remove the root", [&] { return rud_removeconsumer(handle.get(), "/"); }, 1},
        {"op104 on the root", [&] { return rud_op104(handle.get(), slash, "t"); }, 1},
        {"a start limit of -2", [&] { return rud_startcontainer(handle.get(), &start, &id); }, 1},
        {"alloc without consumer", [&] { return rud_alloc(handle.get(), &noConsumer, &id); }, 1},
        {"release without an allocation id", [&] { return rud_release(handle.get(), &noId); }, 23},
        {"realloc without an allocation id", [&] { rud_reallocreq_t r{}; return rud_realloc(handle.get(), &r); }, 23},
        {"no handle", [&] { return rud_op22(nullptr); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rud_errno = 0;
        EXPECT_EQ(-1, c.call());
        EXPECT_EQ(c.error, rud_errno);
    }
    EXPECT_EQ(-1, spec->limits[RUD_RLIMIT_CPU].hard);
    rud_free_containerSpec(spec);
    EXPECT_TRUE(fake.hexLines().empty()) << "nothing was sent";
}

TEST(RudOperations, BodiesAreSentAsTheOperationsShapeThem) {
    const std::string startReply = rud_test::bodyHex([](XDR* xdrs, PacketHeader* h) {
        rud_startreply_t reply{rudOpsTestText("C9"), {0, 0, 0}};
        rud_startreply_t* pointer = &reply;
        return xdr_rud_startreply_(xdrs, &pointer, h) != 0;
    });
    RudkdFake fake("14 reply body=" + startReply + "\n16 reply body=" + textReply("ok") + "\n");
    RudOpsTestHandle handle(rud_test::openOn(fake));
    ASSERT_TRUE(handle);

    rud_hostslots_t hosts[] = {{rudOpsTestText("A"), 1}, {rudOpsTestText("a"), 2}, {rudOpsTestText("B"), 3}};
    rud_releasereq_t release{rudOpsTestText("A1"), 3, hosts, 0};
    EXPECT_EQ(0, rud_release(handle.get(), &release)) << rud_errno;

    char path[] = "/a/";
    EXPECT_EQ(0, rud_op104(handle.get(), path, "value")) << rud_errno;
    EXPECT_STREQ("/a", path) << "the trailing slash is removed in place";

    rud_containerSpec_t* spec = rud_create_containerSpec();
    spec->command = strdup("run");
    spec->extraText = strdup("extra");
    spec->extraTime = 0;
    rud_startreq_t start{};
    start.allocId = rudOpsTestText("A1");
    start.hostName = rudOpsTestText("h1");
    start.containerName = rudOpsTestText("c");
    start.spec = spec;
    char* containerId = nullptr;
    EXPECT_EQ(0, rud_startcontainer(handle.get(), &start, &containerId)) << rud_errno;
    EXPECT_STREQ("C9", containerId);
    rud_free_string(&containerId);
    EXPECT_EQ(120, spec->extraTime) << "stored in the caller's specification";
    rud_free_containerSpec(spec);

    for (int local : {11, 9}) {
        rud_signalreq_t signal{rudOpsTestText("C9"), local, 0};
        EXPECT_EQ(0, rud_signalcontainer(handle.get(), &signal)) << rud_errno;
    }

    const std::vector<testing_util::RudkdMessage> releases = fake.messages(47);
    ASSERT_EQ(1u, releases.size());
    rud_releasereq_t sent{};
    ASSERT_TRUE(decodeSent(releases[0], xdr_rud_releasereq_, &sent));
    ASSERT_EQ(2, sent.hostCount) << "A and a are one host";
    EXPECT_STREQ("A", sent.hosts[0].hostName) << "the first spelling";
    EXPECT_EQ(3, sent.hosts[0].slots);
    EXPECT_STREQ("B", sent.hosts[1].hostName);
    EXPECT_EQ(3, sent.hosts[1].slots);
    xdr_free_(reinterpret_cast<rudxdrproc_t>(xdr_rud_releasereq_), &sent, nullptr);

    rud_textpair_t pair{};
    ASSERT_TRUE(decodeSent(fake.messages(104).at(0), xdr_rud_textpair_, &pair));
    EXPECT_STREQ("/a", pair.text1);
    EXPECT_STREQ("value", pair.text2);
    xdr_free_(reinterpret_cast<rudxdrproc_t>(xdr_rud_textpair_), &pair, nullptr);

    rud_startreq_t* startSent = nullptr;
    ASSERT_TRUE(decodeSent(fake.messages(14).at(0), xdr_rud_startreq_, &startSent));
    EXPECT_EQ(120, startSent->spec->extraTime);
    EXPECT_STREQ("", startSent->text) << "the request's own text is sent empty";
    rud_free_startreq(startSent);

    const std::vector<testing_util::RudkdMessage> signals = fake.messages(16);
    ASSERT_EQ(2u, signals.size());
    const int expected[] = {15, sigToPortable_(9)};
    EXPECT_EQ(3, expected[1]);
    for (size_t i = 0; i < 2; ++i) {
        rud_signalreq_t* signal = nullptr;
        ASSERT_TRUE(decodeSent(signals[i], xdr_rud_signalreq_, &signal));
        EXPECT_EQ(expected[i], signal->signal) << "local 11 is SIGTERM's index 15; others go through the table";
        XDR freeing;
        xdrmem_create(&freeing, nullptr, 0, XDR_FREE);
        PacketHeader h = rud_test::header(5);
        xdr_rud_signalreq_(&freeing, &signal, &h);
    }
}

TEST(RudOperations, ConsumerTreeSumsEveryLevelUpToTheRoot) {
    const std::string reply = rud_test::bodyHex([](XDR* xdrs, PacketHeader* h) {
        rud_hostslots_t c[] = {{rudOpsTestText("h1"), 3}};
        rud_hostslots_t b[] = {{rudOpsTestText("h1"), 2}};
        rud_namedslots_t records[] = {{rudOpsTestText("/a/c"), 1, c}, {rudOpsTestText("/a/b"), 1, b}};
        rud_namedslots_t* array = records;
        int32_t count = 2;
        return xdr_rud_namedslotsarray_(xdrs, &array, &count, h) != 0;
    });
    RudkdFake fake("72 reply body=" + reply + "\n");
    RudOpsTestHandle handle(rud_test::openOn(fake));
    ASSERT_TRUE(handle);
    const char* root = "/a";
    rud_namedslots_t* records = nullptr;
    const int count = rud_sumconsumertree(handle.get(), &root, &records);
    ASSERT_EQ(3, count) << rud_errno;
    const char* paths[] = {"/a", "/a/b", "/a/c"};
    const int slots[] = {5, 2, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(paths[i], records[i].path);
        ASSERT_EQ(1, records[i].count);
        EXPECT_STREQ("h1", records[i].entries[0].hostName);
        EXPECT_EQ(slots[i], records[i].entries[0].slots);
    }
    rud_destroy_namedslots_array(records, count);
}

TEST(RudOperations, ContainersComeSortedShorterIdsFirst) {
    const std::string reply = rud_test::bodyHex([](XDR* xdrs, PacketHeader* h) {
        const char* ids[] = {"c10", "c2", "a100", "b2"};
        rud_containerinfo_t rows[4] = {};
        rud_containerSpec_t specs[4];
        for (int i = 0; i < 4; ++i) {
            rud_init_containerSpec(&specs[i]);
            rows[i].containerId = rudOpsTestText(ids[i]);
            rows[i].spec = &specs[i];
            rud_init_procinfo(&rows[i].procInfo);
            rud_init_usage(&rows[i].usage);
        }
        rud_containerinfolist_t list{4, rows};
        return xdr_rud_containerinfolist_(xdrs, &list, h) != 0;
    });
    RudkdFake fake("18 reply body=" + reply + "\n");
    RudOpsTestHandle handle(rud_test::openOn(fake));
    ASSERT_TRUE(handle);
    rud_containerinfolist_t list{};
    ASSERT_EQ(0, rud_getcontainers(handle.get(), &list)) << rud_errno;
    ASSERT_EQ(4, list.count);
    const char* expected[] = {"b2", "c2", "c10", "a100"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(expected[i], list.containers[i].containerId);
    rud_destroy_containerinfolist(&list);
}

TEST(RudOperations, MarksDecideTheErrorNumberOfAFailedExchange) {
    RudkdFake fake("10 silent\n55 reply\n94 reply\n");
    RudOpsTestHandle handle(rud_test::openOn(fake, 1));
    ASSERT_TRUE(handle);
    rud_errno = 0;
    EXPECT_EQ(-1, rud_allocfree(handle.get(), "A1"));
    EXPECT_EQ(25, rud_errno) << "a time-out of an operation marked 25";
    RudOpsTestHandle second(rud_test::openOn(fake, 10));
    ASSERT_TRUE(second);
    rud_errno = 77;
    EXPECT_EQ(0, rud_removeconsumer(second.get(), "/x"));
    EXPECT_EQ(0, rud_errno) << "success of an operation marked z clears rud_errno";
}
