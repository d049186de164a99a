// A consumer's state: recovery from the registration replies, the netting of
// a reclaim, the recorded requests and the dump.
#include "resource/DummyResConsumer.h"
#include "testing/LogCollector.h"
#include "resource/OrkCallRUDAPI.h"
#include "resource/RUDConsumer.h"
#include "resource/tests/ResourceTestSupport.h"
#include "resource/XrmResource.h"

#include <algorithm>

namespace {

using resource_test::FakeRudTest;
using testing_util::FakeRudCall;
using testing_util::LogCollector;

char* text(const char* value) { return const_cast<char*>(value); }

// Registration replies made in memory: add allocations, their hosts,
// containers and reclaims, then build() points the records at them.
struct Replies {
    struct Host {
        const char* name;
        int32_t slots;
        std::vector<rud_attribute> attributes;
    };
    struct Allocation {
        const char* allocId;
        std::vector<Host> hosts;
    };

    void allocation(const char* allocId) { allocations.push_back(Allocation{allocId, {}}); }
    void host(const char* name, int32_t slots, const char* type = nullptr, float cpuf = 0.0f) {
        Host host{name, slots, {}};
        if (type) {
            rud_attribute osType = {};
            osType.name = text("type");
            osType.type = RUD_TYPE_STRING;
            osType.value.s = text(type);
            rud_attribute factor = {};
            factor.name = text("cpuf");
            factor.type = RUD_TYPE_FLOAT;
            factor.value.f = cpuf;
            host.attributes = {osType, factor};
        }
        allocations.back().hosts.push_back(host);
    }
    void container(const char* id, int32_t state, const char* host) {
        containers.push_back(rud_container_info{text(id), state, text(host)});
    }
    void reclaim(const char* allocId, std::vector<rud_host_slots> hosts) {
        reclaimHosts.push_back(hosts);
        reclaims.push_back(rud_reclaim_reply{text(allocId), static_cast<int32_t>(hosts.size()), nullptr});
    }

    void build() {
        hostSlots.clear();
        attributeLists.clear();
        replies.clear();
        for (Allocation& allocation : allocations) {
            hostSlots.emplace_back();
            attributeLists.emplace_back();
            for (Host& host : allocation.hosts) {
                hostSlots.back().push_back(rud_host_slots{text(host.name), host.slots});
                attributeLists.back().push_back(
                    rud_host_attributes{static_cast<int32_t>(host.attributes.size()), host.attributes.data()});
            }
        }
        for (size_t a = 0; a < allocations.size(); ++a)
            replies.push_back(rud_allocreply{text(allocations[a].allocId), text("app1"),
                                             static_cast<int32_t>(hostSlots[a].size()), hostSlots[a].data(),
                                             attributeLists[a].data()});
        for (size_t r = 0; r < reclaims.size(); ++r) reclaims[r].hosts = reclaimHosts[r].data();
        allocationList = {static_cast<int32_t>(replies.size()), replies.data()};
        containerReply = {static_cast<int32_t>(containers.size()), containers.data()};
        reclaimList = {static_cast<int32_t>(reclaims.size()), reclaims.data(), 0};
    }

    std::vector<Allocation> allocations;
    std::vector<rud_container_info> containers;
    std::vector<rud_reclaim_reply> reclaims;
    std::vector<std::vector<rud_host_slots>> reclaimHosts;
    std::vector<std::vector<rud_host_slots>> hostSlots;
    std::vector<std::vector<rud_host_attributes>> attributeLists;
    std::vector<rud_allocreply> replies;
    rud_allocreply_list allocationList = {};
    rud_container_reply containerReply = {};
    rud_reclaim_reply_list reclaimList = {};
};

// A slot as the tests compare it: host and container id.
typedef std::pair<std::string, std::string> Slot;

class RUDConsumerTest : public FakeRudTest {
protected:
    void SetUp() override {
        FakeRudTest::SetUp();
        ASSERT_EQ(0, call_rud_open(handle_));
    }
    void TearDown() override { rud_close(handle_); }

    Ref<RUDConsumer> recover(Replies& replies, bool withReclaims = true) {
        replies.build();
        return new RUDConsumer(new DummyResConsumer(), handle_, &replies.allocationList, &replies.containerReply,
                               withReclaims ? &replies.reclaimList : nullptr);
    }

    static std::vector<Slot> slots(const std::vector<Ref<IXrmRes>>& resources) {
        std::vector<Slot> out;
        for (const Ref<IXrmRes>& resource : resources)
            out.emplace_back(resource->getName().c_str(), resource->getContainerId().c_str());
        return out;
    }

    rud_handle* handle_ = nullptr;
};

TEST_F(RUDConsumerTest, ContainersOfTheHostAreAdoptedUpToItsSlots) {
    struct Case {
        std::vector<int32_t> states;  // of containers c1, c2, ... on "H1"
        std::vector<Slot> recovered;
        std::vector<std::string> killed;
    } cases[] = {
        {{2, 1, 5, 2, 2}, {{"h1", "c1"}, {"h1", "c2"}, {"h1", "c3"}}, {"c4", "c5"}},
        {{2, 4}, {{"h1", "c1"}, {"h1", ""}, {"h1", ""}}, {}},
        {{0, 3, 6, 4}, {{"h1", ""}, {"h1", ""}, {"h1", ""}}, {}},
    };
    for (const Case& c : cases) {
        testing_util::FakeRud fake;
        Replies replies;
        replies.allocation("a1");
        replies.host("h1", 3, "T1", 1.5f);
        // A live container of another host is neither counted, adopted nor killed.
        replies.container("x1", 2, "h2");
        const char* ids[] = {"c1", "c2", "c3", "c4", "c5"};
        for (size_t i = 0; i < c.states.size(); ++i) replies.container(ids[i], c.states[i], "H1");
        Ref<RUDConsumer> consumer = recover(replies);

        std::vector<Ref<IXrmRes>> resources;
        bool terminate = false;
        consumer->takeRecoveredResources(resources, terminate);
        EXPECT_TRUE(terminate);
        EXPECT_EQ(c.recovered, slots(resources));
        std::vector<std::string> signalled;
        for (const FakeRudCall& call : fake.calls("rud_signalcontainer")) {
            EXPECT_EQ("7", call.get("signal"));
            signalled.push_back(call.get("containerId"));
        }
        EXPECT_EQ(c.killed, signalled);
        for (const Ref<IXrmRes>& resource : resources) {
            EXPECT_STREQ("T1", resource->getOsType().c_str());
            EXPECT_EQ(1.5f, resource->getCpuFactor());
            EXPECT_STREQ("a1", resource->getAllocationId().c_str());
            EXPECT_STREQ("app1", resource->getConsumerId().c_str());
        }
        EXPECT_STREQ("a1", consumer->getAllocationId().c_str());
        // Collected once.
        consumer->takeRecoveredResources(resources, terminate);
        EXPECT_TRUE(resources.empty());
        EXPECT_TRUE(terminate);
    }
}

TEST_F(RUDConsumerTest, OnlyTheFirstAllocationIsRecovered) {
    Replies replies;
    replies.allocation("a1");
    replies.host("h1", 1, "T1", 1.5f);
    // A host without attributes takes those of the host before.
    replies.host("h2", 1);
    replies.allocation("a2");
    replies.host("h3", 2, "T2", 2.0f);
    Ref<RUDConsumer> consumer = recover(replies);
    std::vector<Ref<IXrmRes>> resources;
    bool terminate = false;
    consumer->takeRecoveredResources(resources, terminate);
    EXPECT_EQ((std::vector<Slot>{{"h1", ""}, {"h2", ""}}), slots(resources));
    ASSERT_EQ(2u, resources.size());
    EXPECT_STREQ("T1", resources[1]->getOsType().c_str());
    EXPECT_EQ(1.5f, resources[1]->getCpuFactor());
}

TEST_F(RUDConsumerTest, WithoutAllocationTheConsumerIsNew) {
    LogCollector log("servers.common.resmngr.RUDConsumer");
    rud_allocreply_list none = {0, nullptr};
    Ref<RUDConsumer> consumer = new RUDConsumer(new DummyResConsumer(), handle_, &none, nullptr, nullptr);
    Ref<RUDConsumer> absent = new RUDConsumer(new DummyResConsumer(), handle_, nullptr, nullptr, nullptr);
    for (RUDConsumer* state : {consumer.get(), absent.get()}) {
        std::vector<Ref<IXrmRes>> resources;
        bool terminate = true;
        state->takeRecoveredResources(resources, terminate);
        EXPECT_TRUE(resources.empty());
        EXPECT_FALSE(terminate);
        EXPECT_STREQ("", state->getAllocationId().c_str());
        EXPECT_EQ(handle_, state->getRUDHandle());
    }
    EXPECT_EQ(2u, log.messagesAt("DEBUG").size());
    EXPECT_TRUE(log.contains("DEBUG", "create RUDConsumer from scratch since allocReplyList->nallocation  == 0"));
}

TEST_F(RUDConsumerTest, OneReclaimIsNettedAgainstTheAllocation) {
    struct Case {
        const char* reclaimAllocId;
        int32_t reclaimed;
        size_t resources;
        int32_t requested;  // kind 1 on h1; 0 for no request
        const char* error;  // expected ERROR line, or null
    } cases[] = {
        {"a1", 2, 3, 2, nullptr},
        {"A1", 2, 3, 2, nullptr},
        {"a1", 6, 0, 5, "Host h1 is to give back 6 slots but holds only 5; all of them are given back."},
        {"b7", 2, 5, 0, "The reclaim of allocation b7 does not belong to the recovered allocation a1; it is not netted."},
    };
    for (const Case& c : cases) {
        LogCollector log("servers.common.resmngr.RUDConsumer");
        Replies replies;
        replies.allocation("a1");
        replies.host("h1", 5, "T1", 1.5f);
        replies.host("h2", 1, "T1", 1.5f);
        // A reclaimed host outside the allocation is passed over.
        replies.reclaim(c.reclaimAllocId, {{text("h1"), c.reclaimed}, {text("h9"), 4}});
        Ref<RUDConsumer> consumer = recover(replies);

        std::vector<Ref<IXrmRes>> resources;
        bool terminate = false;
        consumer->takeRecoveredResources(resources, terminate);
        const size_t onH1 = std::count_if(resources.begin(), resources.end(),
                                          [](const Ref<IXrmRes>& r) { return r->getName() == "h1"; });
        EXPECT_EQ(c.resources, onH1) << c.reclaimAllocId << " " << c.reclaimed;
        EXPECT_EQ(c.resources + 1, resources.size());
        RUDConsumer::HostMap hosts;
        RUDConsumer::CallbackMap callbacks;
        const bool requested = consumer->getReleaseReq(RUDConsumer::RELEASE, hosts, callbacks);
        EXPECT_EQ(c.requested != 0, requested);
        if (c.requested) {
            EXPECT_EQ(1u, hosts.size());
            EXPECT_EQ(c.requested, hosts["h1"]);
        }
        EXPECT_TRUE(callbacks.empty());
        const std::vector<std::string> errors = log.messagesAt("ERROR");
        EXPECT_EQ(c.error ? 1u : 0u, errors.size());
        if (c.error && !errors.empty()) {
            EXPECT_EQ(c.error, errors[0]);
        }
    }
}

TEST_F(RUDConsumerTest, UnusableReclaimRepliesNetNothing) {
    struct Case {
        bool withReclaims;
        int reclaims;
        const char* error;
    } cases[] = {
        {false, 0, "An orchestration record is missing: The reclaimReplyList is null."},
        {true, 2, "More than one reclaim was held for the recovered allocation; none is netted."},
    };
    for (const Case& c : cases) {
        LogCollector log("servers.common.resmngr.RUDConsumer");
        Replies replies;
        replies.allocation("a1");
        replies.host("h1", 5, "T1", 1.5f);
        for (int i = 0; i < c.reclaims; ++i) replies.reclaim("a1", {{text("h1"), 1}});
        Ref<RUDConsumer> consumer = recover(replies, c.withReclaims);
        std::vector<Ref<IXrmRes>> resources;
        bool terminate = false;
        consumer->takeRecoveredResources(resources, terminate);
        EXPECT_EQ(5u, resources.size());
        RUDConsumer::HostMap hosts;
        RUDConsumer::CallbackMap callbacks;
        EXPECT_FALSE(consumer->getReleaseReq(RUDConsumer::RELEASE, hosts, callbacks));
        EXPECT_EQ(std::vector<std::string>{c.error}, log.messagesAt("ERROR"));
    }
}

// A callback that counts what it was told.
class CountingCallback : public IResReleaseCallback {
public:
    void onRelease(int32_t status) override { statuses.push_back(status); }
    std::vector<int32_t> statuses;
};

class RUDConsumerRequestsTest : public ::testing::Test {
protected:
    Ref<RUDConsumer> consumer_ = new RUDConsumer(new DummyResConsumer(), nullptr, nullptr, nullptr, nullptr);
    Ref<IXrmRes> onA_ = new XrmResource("a", 1.0f, "LINUX", "a1", "app1");
    Ref<IXrmRes> onB_ = new XrmResource("b", 1.0f, "LINUX", "a1", "app1");
};

TEST_F(RUDConsumerRequestsTest, RecordedSlotsAddUpPerHostWithOneCallbackEach) {
    Ref<IResReleaseCallback> callback = new CountingCallback();
    consumer_->addReleaseReq(onA_, 0, callback);
    consumer_->addReleaseReq(onA_, 0, nullptr);
    consumer_->addReleaseReq(onB_, 2, nullptr);
    RUDConsumer::HostMap hosts;
    RUDConsumer::CallbackMap callbacks;
    ASSERT_TRUE(consumer_->getReleaseReq(0, hosts, callbacks));
    EXPECT_EQ((RUDConsumer::HostMap{{"a", 2}}), hosts);
    ASSERT_EQ(1u, callbacks.size());
    EXPECT_EQ((std::vector<Ref<IResReleaseCallback>>{callback, nullptr}), callbacks["a"]);
    // Taken out: a second look finds nothing and leaves the outputs alone.
    EXPECT_FALSE(consumer_->getReleaseReq(0, hosts, callbacks));
    EXPECT_EQ(2, hosts["a"]);
    ASSERT_TRUE(consumer_->getReleaseReq(2, hosts, callbacks));
    EXPECT_EQ((RUDConsumer::HostMap{{"b", 1}}), hosts);
}

TEST_F(RUDConsumerRequestsTest, MergingAddsCountsAndAppendsCallbacks) {
    Ref<IResReleaseCallback> first = new CountingCallback();
    Ref<IResReleaseCallback> second = new CountingCallback();
    consumer_->addReleaseReq(onA_, 1, first);
    consumer_->addReleaseReq(onB_, 1, nullptr);
    RUDConsumer::CallbackMap merged;
    merged["a"] = {second, nullptr};
    consumer_->mergeReleaseReqs(RUDConsumer::HostMap{{"a", 2}}, merged, 1);
    // Into a kind without requests the maps go as they are.
    consumer_->mergeReleaseReqs(RUDConsumer::HostMap{{"c", 4}}, RUDConsumer::CallbackMap(), 2);

    RUDConsumer::HostMap hosts;
    RUDConsumer::CallbackMap callbacks;
    ASSERT_TRUE(consumer_->getReleaseReq(1, hosts, callbacks));
    EXPECT_EQ((RUDConsumer::HostMap{{"a", 3}, {"b", 1}}), hosts);
    EXPECT_EQ((std::vector<Ref<IResReleaseCallback>>{first, second, nullptr}), callbacks["a"]);
    EXPECT_EQ(1u, callbacks["b"].size());
    ASSERT_TRUE(consumer_->getReleaseReq(2, hosts, callbacks));
    EXPECT_EQ((RUDConsumer::HostMap{{"c", 4}}), hosts);
    EXPECT_TRUE(callbacks.empty());
}

TEST_F(RUDConsumerRequestsTest, ReallocationCountAndFlag) {
    EXPECT_FALSE(consumer_->hasReallocReq());
    consumer_->setReallocReq(3);
    EXPECT_TRUE(consumer_->hasReallocReq());
    EXPECT_EQ(3, consumer_->takeReallocReq());
    EXPECT_FALSE(consumer_->hasReallocReq());
    // The count stays: asking for it again marks nothing.
    consumer_->setReallocReq(3);
    EXPECT_FALSE(consumer_->hasReallocReq());
    EXPECT_EQ(3, consumer_->takeReallocReq());
    consumer_->setReallocReq(0);
    EXPECT_TRUE(consumer_->hasReallocReq());
    consumer_->setHasReallocReq(false);
    EXPECT_FALSE(consumer_->hasReallocReq());
    consumer_->setAllocationId("a7");
    EXPECT_STREQ("a7", consumer_->getAllocationId().c_str());
}

// The callbacks of cleared requests are told nothing, neither then nor when
// a later release of the same kind and host ends.
TEST_F(RUDConsumerRequestsTest, ClearingDropsRequestsWithTheirCallbacks) {
    CountingCallback* stale = new CountingCallback();
    Ref<IResReleaseCallback> staleRef = stale;
    consumer_->addReleaseReq(onA_, 2, staleRef);
    consumer_->setReallocReq(4);
    consumer_->clearRequests();
    EXPECT_FALSE(consumer_->hasReallocReq());
    EXPECT_EQ(0, consumer_->takeReallocReq());
    RUDConsumer::HostMap hosts;
    RUDConsumer::CallbackMap callbacks;
    EXPECT_FALSE(consumer_->getReleaseReq(2, hosts, callbacks));

    Ref<IResReleaseCallback> fresh = new CountingCallback();
    consumer_->addReleaseReq(onA_, 2, fresh);
    ASSERT_TRUE(consumer_->getReleaseReq(2, hosts, callbacks));
    EXPECT_EQ((std::vector<Ref<IResReleaseCallback>>{fresh}), callbacks["a"]);
    EXPECT_TRUE(stale->statuses.empty());
}

TEST_F(RUDConsumerTest, DumpWritesEveryLineAtTheDumpLevel) {
    struct Case {
        int level;
        const char* expected;
    } cases[] = {{0, "FATAL"}, {1, "ERROR"}, {2, "WARN"}, {3, "INFO"}, {4, "DEBUG"},
                 {5, "DEBUG"}, {6, "ALL"},   {7, "ALL"},  {-1, "ALL"}, {99, "ALL"}};
    Replies replies;
    replies.allocation("a1");
    replies.host("h1", 1, "T1", 1.5f);
    replies.container("c1", 2, "h1");
    Ref<RUDConsumer> consumer = recover(replies);
    consumer->setReallocReq(2);
    consumer->addReleaseReq(new XrmResource("h2", 1.0f, "", "a1", "app1"), 1, nullptr);
    consumer->addReleaseReq(new XrmResource("h2", 1.0f, "", "a1", "app1"), 1, nullptr);
    consumer->addReleaseReq(new XrmResource("h3", 1.0f, "", "a1", "app1"), 1, nullptr);
    consumer->addReleaseReq(new XrmResource("h4", 1.0f, "", "a1", "app1"), 0, nullptr);
    for (const Case& c : cases) {
        LogCollector log("servers.common.resmngr");
        consumer->dump(c.level);
        std::vector<std::string> messages;
        for (const LogCollector::Line& line : log.lines()) {
            EXPECT_EQ(c.expected, line.level) << c.level << ": " << line.message;
            messages.push_back(line.message);
        }
        EXPECT_EQ((std::vector<std::string>{
                      "Enter RUDConsumer::dump",
                      "Enter XrmResource::dump",
                      "XrmResource name = <h1> osType = <T1> containerId = <c1> consumerId = <app1> allocationId = <a1> "
                      "cpuFactor = <1.5> releaseFlag = <0>",
                      "Exit XrmResource::dump",
                      "Re-allocation request(s): numberOfPendingResourceRequests = <2> hasPendingResourceRequests = <1> "
                      "shouldTernimateOldContainersOnRecovery = <1>",
                      "release request(s)",
                      "hostname=<h2> slots=<2>",
                      "hostname=<h3> slots=<1>",
                      "replaceBlockReq = <0>",
                      "replace without blocking request(s)",
                      "hostname=<h4> slots=<1>",
                      "Summary: releaseRequest = <3> replaceBlockReq = <0> replaceWithoutBlockReq = <1>",
                      "Exit RUDConsumer::dump",
                  }),
                  messages)
            << c.level;
    }
    std::vector<Ref<IXrmRes>> resources;
    bool terminate = false;
    consumer->takeRecoveredResources(resources, terminate);
    LogCollector log("servers.common.resmngr");
    consumer->dump(3);
    EXPECT_TRUE(log.contains("INFO", "numberOfRecoveredResources = <0>"));
}

}  // namespace
