// The registration server on the director's registration port, with the
// registry in this process (recording handles and administration service)
// and the test session manager as a real process on the other end.
#include "testing/ByteText.h"
#include "servers/lum/tests/orks/ConnectClient.h"
#include "servers/lum/tests/DirectorDoubles.h"
#include "testing/Eventually.h"
#include "testing/LogCollector.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/orks/LumOrk.h"
#include "servers/lum/orks/states/LumOrkState.h"
#include "servers/lum/orks/LumOrkRegisterServer.h"
#include "testing/testork/TestOrkProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

namespace {

using namespace lum_test;
using testing_util::eventually;
using testing_util::TestOrkProcess;

const char* const SERVER_LOGGER = "lum.orkManager.LumOrkRegisterServer";

std::string hexCode(int32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

class RegistrationServerTest : public RegistryFixture {
protected:
    void writeProfiles(const std::string& profiles) override {
        writeProfile(profiles, "enabled", "OnDemand", "/OnDemand");
        writeProfile(profiles, "enabled", "Other", "/Other");
    }

    void SetUp() override {
        RegistryFixture::SetUp();
        manager->loadPersistFile();
        for (const char* name : {"OnDemand", "Other"}) ASSERT_TRUE(manager->assignOrk(application(name)));
    }

    // A test session manager registered as the handle of OnDemand, its
    // profile answered.
    std::unique_ptr<TestOrkProcess> registeredManager() {
        auto ork = std::make_unique<TestOrkProcess>("ork-OnDemand", manager->getOrkUrl().c_str(), "OnDemand");
        EXPECT_NE("", ork->waitLine("prestartApplication ork-OnDemand "));
        EXPECT_TRUE(eventually([&] { return hasEvent("OnDemand", "profileAccepted"); }));
        return ork;
    }

    bool hasEvent(const std::string& app, const std::string& event) {
        for (const std::string& e : manager->handleOf(app)->events())
            if (e == event) return true;
        return false;
    }

    std::string profileHex(const std::string& app) {
        ACE_CString xml;
        application(app)->getAppProfile(xml);
        return testing_util::hexOf(std::string(xml.c_str(), xml.length()) + '\0');
    }

    testing_util::LogCollector serverLog{SERVER_LOGGER};
};

// Confirmed, then the clean-up list (empty), then the profile with its NUL;
// the handle's run event, the record, and the answer reaches the handle.
// A repeated registration on the same channel (the answer to a ping) is
// served the same way; the old form registers as version 1; a registration
// without attributes has an empty PID.
TEST_F(RegistrationServerTest, ARegistrationIsConfirmedThenTheCleanUpListThenTheProfile) {
    std::unique_ptr<TestOrkProcess> ork = registeredManager();
    const std::string url = ork->url();
    const std::vector<std::string> sent = ork->linesStarting({"orkRegistered", "cleanupApplications", "prestart",
                                                               "restart", "orkRegisterFailed"});
    EXPECT_EQ((std::vector<std::string>{"orkRegistered ork-OnDemand", "cleanupApplications 0",
                                        "prestartApplication ork-OnDemand " + profileHex("OnDemand")}),
              sent);
    EXPECT_EQ((std::vector<std::string>{"run:" + url, "profileAccepted"}), manager->handleOf("OnDemand")->events());
    EXPECT_EQ((std::vector<std::string>{"/OnDemand=" + url + ",ork-OnDemand,3"}), records());
    EXPECT_TRUE(serverLog.contains("DEBUG", "ORK registered. ORK Id: ork-OnDemand, ORK url: " + url +
                                                ", ORK PID: " + std::to_string(ork->pid())));
    EXPECT_TRUE(serverLog.contains("DEBUG", "attr: " + std::to_string(ork->pid())));

    EXPECT_EQ(0, ork->command("register ork-OnDemand old here"));
    EXPECT_TRUE(ork->waitExact("orkRegistered ork-OnDemand", 2));
    EXPECT_TRUE(eventually(
        [&] { return records() == std::vector<std::string>{"/OnDemand=" + url + ",ork-OnDemand,1"}; }));
    EXPECT_EQ(0, ork->command("register ork-OnDemand noattrs here"));
    EXPECT_TRUE(ork->waitExact("orkRegistered ork-OnDemand", 3));
    EXPECT_TRUE(serverLog.waitFor("DEBUG", "ORK url: " + url + ", ORK PID: "));
    std::string line;
    ASSERT_TRUE(serverLog.waitFor("DEBUG", "size: 0", &line));
    EXPECT_TRUE(eventually([&] {
        const auto lines = serverLog.messagesAt("DEBUG");
        return std::count(lines.begin(), lines.end(), "OrkRegisterServer::registerORKEx(): ORK registered. ORK Id: "
                                                      "ork-OnDemand, ORK url: " + url + ", ORK PID: ") == 1;
    }));
    EXPECT_TRUE(ork->waitExact("prestartApplication ork-OnDemand " + profileHex("OnDemand"), 3));
}

// A refused registration gets nothing but orkRegisterFailed with the error;
// the refusal of a handle without a leased slot is logged at DEBUG, any
// other at WARN. The next registration on the channel is served at once.
TEST_F(RegistrationServerTest, ARefusedRegistrationGetsOnlyTheFailure) {
    struct Case {
        const char* name;
        const char* orkId;
        int32_t handleRefusal;  // 0: the handle accepts
        int32_t code;
        const char* level;
    } cases[] = {
        {"UnknownOrkId", "nosuch", 0, lum::ORK_ID_UNKNOWN, "WARN"},
        {"NoLeasedSlot", "ork-OnDemand", lum::NO_RESOURCE_LEASED, lum::NO_RESOURCE_LEASED, "DEBUG"},
        {"OtherRefusal", "ork-OnDemand", lum::ORK_PING_FAILED, lum::ORK_PING_FAILED, "WARN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_util::LogCollector log(SERVER_LOGGER);
        if (c.handleRefusal) manager->handleOf("OnDemand")->failWith("run", c.handleRefusal);
        TestOrkProcess ork(c.orkId, manager->getOrkUrl().c_str(), "OnDemand");
        const std::string failed = ork.waitLine("orkRegisterFailed ");
        EXPECT_EQ(0u, failed.find("orkRegisterFailed " + std::string(c.orkId) + " " + hexCode(c.code))) << failed;
        manager->handleOf("OnDemand")->failWith("run", 0);
        EXPECT_EQ(0, ork.command("register ork-Other here"));
        ASSERT_NE("", ork.waitLine("prestartApplication ork-Other "));
        EXPECT_EQ((std::vector<std::string>{failed, "orkRegistered ork-Other", "cleanupApplications 0"}),
                  ork.linesStarting({"orkRegister", "cleanup", "prestart ork-OnDemand", "restart"}));
        const std::string logged = "Code[S" + std::to_string(vor::messageId(c.code)) + "]";
        EXPECT_TRUE(log.contains(c.level, logged));
        EXPECT_FALSE(log.contains(std::string(c.level) == "WARN" ? "DEBUG" : "WARN", logged));
        EXPECT_TRUE(log.contains("DEBUG", "Register failed. ORK Id: " + std::string(c.orkId)));
    }
}

// A handle restored to its recorded ork id waits in Starting without a
// leased slot: its manager's registration is refused with 0x880062AD,
// logged at DEBUG only.
TEST_F(RegistrationServerTest, ARestoredHandleWithoutASlotRefusesTheRegistration) {
    Ref<Ork> restored(new Ork(application("Other"), manager->getOrkUrl(), manager.get()));
    ASSERT_TRUE(manager->restoreConnection(Ref<IOrk>(restored.get()), "persisted-x"));
    EXPECT_STREQ("Starting", restored->getState()->getName());
    TestOrkProcess ork("persisted-x", manager->getOrkUrl().c_str(), "Other");
    EXPECT_NE("", ork.waitLine("orkRegisterFailed persisted-x " + hexCode(lum::NO_RESOURCE_LEASED)));
    EXPECT_TRUE(serverLog.waitFor("DEBUG", "Code[S25261]"));
    EXPECT_FALSE(serverLog.contains("WARN", "Code[S25261]"));
    EXPECT_TRUE(ork.linesStarting({"orkRegistered", "cleanup", "prestart", "restart"}).empty());
    restored->stopTimer();
    // The link made from the refused registration goes while messaging runs.
    restored->setConnection(nullptr, "", 0, VorStringVector());
}

// Another channel cannot take a running ork id over: its registration is
// refused as an unknown id and changes neither the record nor the handle,
// and its end restarts nothing. A registered channel speaks only for its
// own ork id: answers, unregistration and profile answers for another id
// are dropped, and a channel that registered nothing cannot report cleaned
// applications.
TEST_F(RegistrationServerTest, OnlyTheRegisteringChannelSpeaksForItsOrkId) {
    std::unique_ptr<TestOrkProcess> owner = registeredManager();
    const std::string url = owner->url();
    {
        TestOrkProcess impostor("ork-OnDemand", manager->getOrkUrl().c_str(), "OnDemand");
        EXPECT_NE("", impostor.waitLine("orkRegisterFailed ork-OnDemand " + hexCode(lum::ORK_ID_UNKNOWN) +
                                        " ork-OnDemand"));
        EXPECT_TRUE(serverLog.waitFor("WARN", "Code[S25014]"));
        EXPECT_EQ(0, impostor.command("cleanupresp"));
        EXPECT_TRUE(serverLog.waitFor("WARN", "cleanupApplicationsResp(): No ORK registered on this connection"));
        EXPECT_EQ(0, impostor.command("answer stopSessionResp c1 ork-OnDemand"));
        EXPECT_EQ(0, impostor.command("unregister ork-OnDemand"));
        EXPECT_EQ(0, impostor.command("prestartresp ork-OnDemand"));
        impostor.stop();
    }
    // Its end is no loss of the registered manager.
    EXPECT_TRUE(serverLog.waitFor("DEBUG", "No ork found with ork Id: "));
    EXPECT_EQ((std::vector<std::string>{"/OnDemand=" + url + ",ork-OnDemand,3"}), records());

    // The owner answers for another handle's ork id: dropped.
    for (const char* command : {"answer stopSessionResp c2 ork-Other", "unregister ork-Other", "prestartresp ork-Other",
                                "restartresp ork-Other"})
        EXPECT_EQ(0, owner->command(command)) << command;
    EXPECT_EQ(0, owner->command("cleanupresp"));
    // Calls on a channel are served in order: once this answer arrives, the
    // ones before it were handled.
    EXPECT_EQ(0, owner->command("answer stopSessionResp c3 ork-OnDemand"));
    EXPECT_TRUE(eventually([&] { return !admin.calls().empty(); }));
    EXPECT_EQ((std::vector<std::string>{"answer:c3:ork-OnDemand:0"}), admin.calls());
    EXPECT_EQ((std::vector<std::string>{"run:" + url, "profileAccepted"}), manager->handleOf("OnDemand")->events());
    EXPECT_TRUE(manager->handleOf("Other")->events().empty());
    EXPECT_TRUE(serverLog.contains("WARN", "unregisterORK(): ORK Id ork-Other was not registered on this connection"));
    EXPECT_TRUE(serverLog.contains("WARN", "restartApplicationResp(): ORK Id ork-Other was not registered"));
    // The owner registered, so its clean-up answer was taken: only the
    // impostor's was refused.
    const auto warnings = serverLog.messagesAt("WARN");
    EXPECT_EQ(1, std::count_if(warnings.begin(), warnings.end(), [](const std::string& w) {
                  return w.find("No ORK registered on this connection") != std::string::npos;
              }));
}

// Every answer to an administration request reaches the administration
// service, also with an empty client id, except a shutdownAppRespFailed
// without one; the director's own requests ("RESMGR_ID") are dropped.
TEST_F(RegistrationServerTest, AdministrationAnswersReachTheAdministrationService) {
    std::unique_ptr<TestOrkProcess> ork = registeredManager();
    const struct {
        const char* method;
        int count;
    } answers[] = {
        {"getAppInfoResp", 0}, {"getAppInfoRespFailed", 0}, {"getSessionInfoResp", 1},
        {"getSessionInfoRespFailed", 0}, {"getTaskInfoResp", 1}, {"getTaskInfoRespFailed", 0},
        {"terminateTaskResp", 0}, {"terminateTaskRespFail", 0}, {"terminateSessionResp", 0},
        {"terminateSessionRespFailed", 0}, {"stopSessionResp", 0}, {"stopSessionRespFailed", 0},
        {"resumeSessionResp", 0}, {"resumeSessionRespFailed", 0}, {"modSessionResp", 0},
        {"modSessionRespFailed", 0}, {"setLogLevelResp", 0}, {"setLogLevelRespFailed", 0},
        {"disableAppResp", 0}, {"disableAppRespFailed", 0}, {"shutdownAppResp", 0}, {"shutdownAppRespFailed", 0},
    };
    std::vector<std::string> expected;
    for (const auto& a : answers) {
        for (const std::string& client : {std::string("c-") + a.method, std::string("-")}) {
            ASSERT_EQ(0, ork->command("answer " + std::string(a.method) + " " + client + " ork-OnDemand")) << a.method;
            const bool passedOn = !(client == "-" && std::string(a.method) == "shutdownAppRespFailed");
            if (passedOn)
                expected.push_back("answer:" + (client == "-" ? std::string() : client) + ":ork-OnDemand:" +
                                   std::to_string(a.count));
        }
    }
    ASSERT_EQ(0, ork->command("answer stopSessionResp RESMGR_ID ork-OnDemand"));
    ASSERT_EQ(0, ork->command("answer stopSessionResp last ork-OnDemand"));
    expected.push_back("answer:last:ork-OnDemand:0");
    EXPECT_TRUE(eventually([&] { return admin.calls().size() >= expected.size(); }));
    EXPECT_EQ(expected, admin.calls());
    EXPECT_TRUE(serverLog.contains("DEBUG", "getTaskInfoRespFailed(): getTaskInfoRespFailed Got parameters: "
                                            "c-getTaskInfoRespFailed, error: failed"));
    EXPECT_TRUE(serverLog.contains("DEBUG", "stopSessionResp(): stopSessionResp Got parameters: c-stopSessionResp"));
}

// A refused disable or shut-down is told to the handle as well, so it stops
// waiting for the manager to go; accepted ones and other refusals are not.
TEST_F(RegistrationServerTest, ARefusedDisableOrShutDownReachesTheHandle) {
    std::unique_ptr<TestOrkProcess> ork = registeredManager();
    for (const char* method :
         {"disableAppResp", "shutdownAppResp", "stopSessionRespFailed", "disableAppRespFailed", "shutdownAppRespFailed"})
        ASSERT_EQ(0, ork->command(std::string("answer ") + method + " c-" + method + " ork-OnDemand")) << method;
    EXPECT_TRUE(eventually([&] { return admin.calls().size() >= 5; }));
    EXPECT_EQ((std::vector<std::string>{"run:" + ork->url(), "profileAccepted", "shutdownRefused", "shutdownRefused"}),
              manager->handleOf("OnDemand")->events());
}

// An unknown ork id is only logged; the registered one is unregistered: the
// handle hears of it, its record goes (file too), the administration
// service forgets it, and the manager gets orkUnregistered.
TEST_F(RegistrationServerTest, UnregistrationEndsTheRegistrationAndItsRecord) {
    std::unique_ptr<TestOrkProcess> ork = registeredManager();
    EXPECT_EQ(0, ork->command("unregister nosuch"));
    EXPECT_TRUE(serverLog.waitFor("DEBUG", "The ork was already removed or not found. ORK Id: nosuch"));
    EXPECT_TRUE(serverLog.waitFor("DEBUG", "ORK unregistered. ORK Id: nosuch"));
    EXPECT_EQ(1u, records().size());

    EXPECT_EQ(0, ork->command("unregister ork-OnDemand"));
    EXPECT_NE("", ork->waitLine("orkUnregistered ork-OnDemand"));
    EXPECT_EQ((std::vector<std::string>{"orkUnregistered ork-OnDemand"}), ork->linesStarting({"orkUnregistered"}));
    EXPECT_TRUE(hasEvent("OnDemand", "unregister"));
    EXPECT_EQ((std::vector<std::string>{"orkTimedOut:ork-OnDemand"}), admin.calls());
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(std::string(1, '\x01'), testing_util::readFile(recordsDirectory + "/LumPersistFile.kelobk"));
}

// A lost channel restarts the ork it registered; orkStatus did nothing
// before. A channel that never registered only logs that no ork has its
// (empty) id.
TEST_F(RegistrationServerTest, ALostChannelRestartsTheOrkItRegistered) {
    std::unique_ptr<TestOrkProcess> ork = registeredManager();
    EXPECT_EQ(0, ork->command("status ork-OnDemand"));
    EXPECT_EQ(0, ork->command("drop"));
    EXPECT_TRUE(eventually([&] { return hasEvent("OnDemand", "restart"); }));
    EXPECT_EQ((std::vector<std::string>{"run:" + ork->url(), "profileAccepted", "restart"}),
              manager->handleOf("OnDemand")->events());
    EXPECT_EQ((std::vector<std::string>{"orkTimedOut:ork-OnDemand"}), admin.calls());
    EXPECT_TRUE(serverLog.waitFor("DEBUG", "LUM lost connection with ORK. Unregister ORK Id: ork-OnDemand"));
    EXPECT_TRUE(serverLog.waitFor("DEBUG", "ORK restart. ORK Id: ork-OnDemand"));
    EXPECT_TRUE(serverLog.waitFor("DEBUG", "Destroying server object"));

    ConnectClient silent(orkPort());
    ASSERT_TRUE(silent.connected());
    silent.close();
    std::string line;
    EXPECT_TRUE(serverLog.waitFor("DEBUG", "No ork found with ork Id: ", &line));
    EXPECT_EQ("OrkRegisterServer::restartORK(): No ork found with ork Id: ", line);
    EXPECT_EQ(1u, admin.calls().size());
}

// The manager's link ends the server (as a handle whose manager stopped
// answering does): the server no longer names the ork, its channel no longer
// holds the ork id, and a second end does nothing.
TEST_F(RegistrationServerTest, AnEndedServerHoldsNoOrkIdAndEndsOnce) {
    std::unique_ptr<TestOrkProcess> ork = registeredManager();
    Ref<IOrkRegisterServer> server = manager->handleOf("OnDemand")->lastServer();
    ASSERT_TRUE(server);
    OrkRegisterServer* registration = dynamic_cast<OrkRegisterServer*>(server.get());
    ASSERT_NE(nullptr, registration);
    EXPECT_STREQ("ork-OnDemand", registration->getOrkId().c_str());
    testing_util::LogCollector skeleton("lum.orkManager.IOrkRegisterServer");
    registration->destroy();
    EXPECT_EQ(0, registration->destroy());
    EXPECT_EQ(1u, skeleton.messagesAt("DEBUG").size());
    EXPECT_STREQ("", registration->getOrkId().c_str());
    EXPECT_FALSE(manager->hasRegistration(registration));

    TestOrkProcess next("ork-OnDemand", manager->getOrkUrl().c_str(), "OnDemand");
    EXPECT_NE("", next.waitLine("orkRegistered ork-OnDemand"));
}

// The record only serves a later restart: a record that cannot be written
// (the temporary file's path is taken) is logged and the registration stands.
TEST_F(RegistrationServerTest, ARecordThatCannotBeWrittenLeavesTheRegistrationStanding) {
    ASSERT_EQ(0, mkdir((recordsDirectory + "/LumPersistFile.kelobk.tmp").c_str(), 0700));
    testing_util::LogCollector managerLog("lum.orkManager.LumOrkManager");
    std::unique_ptr<TestOrkProcess> ork = registeredManager();
    EXPECT_NE("", ork->waitLine("orkRegistered ork-OnDemand"));
    EXPECT_TRUE(managerLog.contains("WARN", "The record of ORK(ork-OnDemand) for consumer /OnDemand could not be "
                                            "written; the registration stands."));
    EXPECT_TRUE(records().empty());
    EXPECT_TRUE(hasEvent("OnDemand", "profileAccepted"));
}

}  // namespace
