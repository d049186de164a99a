#ifndef SERVERS_TEP_DAEMON_LINK_TESTS_LINKTESTSUPPORT_H
#define SERVERS_TEP_DAEMON_LINK_TESTS_LINKTESTSUPPORT_H

#include "ChildProcess.h"
#include "FakeSessionManager.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The tests of the session manager's side of an instance manager: this
// process plays the session manager (FakeSessionManager, on the messaging
// layer started for the whole program); the instance manager is either a
// kelo_tep_double_host process, whose service instances are doubles
// (HostTest), or a manager link made in this process.
namespace tep_test {

// A block holding the text.
ACE_Message_Block* blockOf(const std::string& text);
void release(ACE_Message_Block* block);
// Deletes the records of a list the test built.
template <class List>
void deleteAll(List& list) {
    for (auto* record : list) delete record;
    list.clear();
}
// A task list of (id, input) pairs; the caller frees it (deleteTaskInputs).
TaskInputVector* tasksOf(const std::vector<std::pair<uint32_t, std::string>>& tasks);
// The ids of the entries of an EnqueueTaskResult.
std::vector<uint32_t> idsOf(const testing_util::TepAnswer& answer);

class HostTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Deregisters a host that still runs and waits for it to end.
    void TearDown() override;

    // Starts the host against a new fake and waits for its Register.
    void startHost();
    ITepSessionClient& requests() { return *fake->requests(); }
    // The service id of a new service instance, allocated as the session
    // manager allocates them (a group of one); empty on failure.
    std::string allocateInstance();
    // The answers to whatever was sent since the last call, up to the answer
    // of a DeallocateService("sentinel") sent now: the instance manager
    // serves requests in order, so an answer the requests had would have
    // come before it. The sentinel's own answer is left out.
    std::vector<testing_util::TepAnswer> answersUpToSentinel();
    std::string hostLog() const;
    // Waits for a host log line holding the text.
    bool waitForHostLog(const std::string& text, int timeoutMs = 10000) const;

    testing_util::TempDir folder;
    std::unique_ptr<testing_util::FakeSessionManager> fake;
    std::unique_ptr<testing_util::ChildProcess> host;
    size_t seen_ = 0;
};

}  // namespace tep_test

#endif
