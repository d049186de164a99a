/*
 * Runs the messaging layer for the whole test program and drives an instance manager process
 * against a fake session manager. startHost and allocateInstance wait for their own answers and
 * move seen_ past them, so answersUpToSentinel returns just what came later. Requests need a
 * started host, since they go through the fake that startHost makes.
 */
#include "servers/tep/daemon/link/tests/LinkTestSupport.h"

#include "testing/Eventually.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"

#include <ace/Message_Block.h>

namespace tep_test {

namespace {

// The messaging layer and catalogue of this process, as the session manager has them.
class SessionTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr));
        ASSERT_EQ(0, tranzo::init(2, nullptr, nullptr, nullptr));
    }
    // The messaging threads end before the process does: a connection that
    // closes late must not be handled while the process tears down.
    void TearDown() override { tranzo::fini(); }
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new SessionTestEnvironment);

const int HOST_EXIT_WAIT_MS = 30000;

}  // namespace

ACE_Message_Block* blockOf(const std::string& text) {
    // The extra byte gives even an empty text a block with room. copy moves the write pointer by
    // the text's length alone, so blockOf("out") has a total_length of 3, not 4.
    ACE_Message_Block* block = new ACE_Message_Block(text.size() + 1);
    block->copy(text.data(), text.size());
    return block;
}

void release(ACE_Message_Block* block) {
    if (block) block->release();
}

TaskInputVector* tasksOf(const std::vector<std::pair<uint32_t, std::string>>& tasks) {
    TaskInputVector* list = new TaskInputVector();
    for (const auto& task : tasks) {
        TaskInput* input = new TaskInput();
        input->taskId = task.first;
        input->data = blockOf(task.second);
        list->push_back(input);
    }
    return list;
}

std::vector<uint32_t> idsOf(const testing_util::TepAnswer& answer) {
    std::vector<uint32_t> ids;
    for (const auto& output : answer.outputs) ids.push_back(output.taskId);
    return ids;
}

void HostTest::SetUp() {}

void HostTest::TearDown() {
    // A host that has already ended gets no Deregister. For one that still runs, the fake must
    // stay until the wait is over, because the request that ends it goes through the fake; hence
    // the host is reset first.
    if (host && testing_util::processRuns(host->pid())) {
        if (fake && fake->requests()) fake->requests()->Deregister(int16_t(0));
        EXPECT_EQ(0, host->wait(HOST_EXIT_WAIT_MS)) << hostLog();
    }
    host.reset();
    fake.reset();
}

void HostTest::startHost() {
    fake.reset(new testing_util::FakeSessionManager());
    ASSERT_TRUE(fake->listening());
    host.reset(new testing_util::ChildProcess({TEP_DOUBLE_HOST, fake->url()}, {}, "", folder.file("host.log")));
    ASSERT_EQ("im1", fake->waitForInstanceManager()) << hostLog();
    ASSERT_TRUE(fake->waitForAnswersTo("Register", 1)) << hostLog();
    seen_ = fake->answers().size();
}

std::string HostTest::allocateInstance() {
    const TextTriple params{"App", "LINUX", "/c1"};
    TextList sections;
    sections.push_back(new ACE_CString("<Service name=\"S\"/>"));
    const TextPairVector packages;
    // Earlier allocations leave answers of the same name. With two of them present this waits for
    // a third and reads index 2, so an old service id is not returned.
    const size_t before = fake->answersTo("GroupAllocateServiceResult").size();
    const int sent = requests().GroupAllocateService(&params, &sections, &packages);
    // The list holds plain pointers, so the record is freed here, ahead of the return on failure.
    deleteAll(sections);
    if (sent != 0 || !fake->waitForAnswersTo("GroupAllocateServiceResult", before + 1)) return "";
    const testing_util::TepAnswer group = fake->answersTo("GroupAllocateServiceResult")[before];
    seen_ = fake->answers().size();
    return group.allocations.size() == 1 ? group.allocations[0].serviceId : "";
}

std::vector<testing_util::TepAnswer> HostTest::answersUpToSentinel() {
    const ACE_CString sentinel("sentinel");
    EXPECT_EQ(0, requests().DeallocateService(&sentinel));
    std::vector<testing_util::TepAnswer> found;
    const bool arrived = testing_util::eventually([&] {
        const std::vector<testing_util::TepAnswer> all = fake->answers();
        // If seen_ is 3 and the sentinel's answer is at index 5, answers 3 and 4 are returned and
        // seen_ becomes 6, which keeps this sentinel out of the next search.
        for (size_t i = seen_; i < all.size(); ++i)
            if (all[i].method == "DeallocateServiceResult" && all[i].serviceId == "sentinel") {
                found.assign(all.begin() + static_cast<long>(seen_), all.begin() + static_cast<long>(i));
                seen_ = i + 1;
                return true;
            }
        return false;
    });
    // A sentinel that does not arrive fails the test but still returns, with an empty list, so
    // callers that expect no answers rely on this check.
    EXPECT_TRUE(arrived) << hostLog();
    return found;
}

std::string HostTest::hostLog() const {
    return testing_util::readFile(folder.file("host.log"));
}

bool HostTest::waitForHostLog(const std::string& text, int timeoutMs) const {
    return testing_util::eventually([&] { return hostLog().find(text) != std::string::npos; }, timeoutMs);
}

}  // namespace tep_test
