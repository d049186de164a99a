#include "servers/ork/persistence/JournalingManager.h"

#include "servers/ork/persistence/tests/ChainHelpers.h"
#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "base/KeloI18n.h"
#include "servers/ork/persistence/tests/RecoveryDoubles.h"
#include "testing/StoreProfile.h"
#include "servers/ork/persistence/SwimCookie.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

namespace {

uint64_t block(uint32_t b) { return swim::makeHandle(swim::makeCookie(0, b, false), 0); }

class JournalRestartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(0, KeloI18n::instance()->init(0, nullptr)); }
};

TEST_F(JournalRestartTest, TheRecordsOfAKilledProcessAreRebuiltExceptTheRemovedOne) {
    testing_util::TempDir folder;
    const std::string output = folder.file("writer.out");
    {
        testing_util::ChildProcess writer({JOURNAL_WRITER, folder.path()}, {}, "", output);
        ASSERT_TRUE(testing_util::eventually(
            [&] { return testing_util::readFile(output).find("journaled") != std::string::npos; }, 10000))
            << testing_util::readFile(output);
        ::kill(writer.pid(), SIGKILL);
        EXPECT_EQ(128 + SIGKILL, writer.wait(10000));
    }

    Ref<IApplicationProfile> profile = store_test::profileWithStoresIn(folder.path());
    Ref<IJERequestAcceptor> manager = createJournalingManager(
        {"JournalingSessions", "JournalingTasks", "JournalingSessionTagConfig"}, profile);
    persist_test::CallLog calls;
    std::vector<uint64_t> inputs, outputs, common;
    manager->init();
    manager->recover(new persist_test::ARMDouble(calls, profile), inputs, outputs, common);
    manager->cleanup(false);

    std::vector<std::string> built;
    for (const std::string& call : calls.all())
        if (call.rfind("build", 0) == 0) built.push_back(call);
    // In ascending handle order (blocks 0 and 2), with their exact bytes.
    std::ostringstream first, third;
    first << "build " << std::hex << block(0) << ' ' << store_test::patterned(100, 0);
    third << "build " << std::hex << block(2) << ' ' << store_test::patterned(300, 2);
    EXPECT_EQ((std::vector<std::string>{first.str(), third.str()}), built);
}

}  // namespace
