// The application commands over the registry with recording handles: what
// reaches a session-manager handle when the request already failed.
#include "servers/lum/tests/DirectorDoubles.h"
#include "servers/lum/admin/commands/LumAdminDisableAppCommand.h"

#include <gtest/gtest.h>

namespace {

using namespace lum_test;

class DisableCommandTest : public RegistryFixture {
protected:
    AdminManagers managers() {
        AdminManagers managers;
        managers.config = &config;
        managers.security = &security;
        managers.orkManager = manager.get();
        return managers;
    }
    void writeProfiles(const std::string& profiles) override {
        writeProfile(profiles, "disablednotsaveworkload", "off", "/Off");
    }
};

// The re-check before the session managers are told records 25233 for a
// disabled application: the request ends in that fault, so its handle is
// not told to disable (resp, which would switch the status, never runs).
TEST_F(DisableCommandTest, ARequestThatFailedTheRecheckTellsNoHandle) {
    Ref<IApplication> off = application("off");
    ASSERT_TRUE(off);
    Ref<RecordingOrk> ork(new RecordingOrk("ork-off", "/Off"));
    ASSERT_EQ(0, off->setOrk(Ref<IOrk>(ork.get())));
    Ref<LumAdminDisableAppCommand> command(new LumAdminDisableAppCommand(nullptr, managers(), "off", false));
    EXPECT_EQ(0, command->execute("client-1"));
    EXPECT_FALSE(command->hasError());
    EXPECT_EQ(0, command->callOrk("client-1"));
    EXPECT_TRUE(command->hasError());
    EXPECT_FALSE(command->hasPending());
    EXPECT_TRUE(ork->events().empty());
    EXPECT_FALSE(off->isDisabling());
    off->unlock();
}

}  // namespace
