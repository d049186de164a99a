// Reading the record file at start and the recovery walk, with the registry
// in this process (recording handles) on the fake orchestration library.
#include "servers/lum/tests/DirectorDoubles.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "testing/LogCollector.h"
#include "servers/lum/orks/LumApplicationPersistInfo.h"
#include "testing/testork/TestOrkProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace lum_test;
using testing_util::eventually;
using testing_util::fileExists;
using testing_util::readFile;
using testing_util::writeFile;

const char* const MANAGER_LOGGER = "lum.orkManager.LumOrkManager";

class RecoveryWalkTest : public RegistryFixture {
protected:
    void writeProfiles(const std::string& profiles) override {
        writeProfile(profiles, "enabled", "Restored", "/restored");
        writeProfile(profiles, "enabled", "Refused", "/refused");
        writeProfile(profiles, "enabled", "NoRecord", "/norecord");
        writeProfile(profiles, "enabled", "NoUrl", "/nourl");
        writeProfile(profiles, "enabled", "SharedOn", "/shared");
        writeProfile(profiles, "disablednotsaveworkload", "SharedOff", "/shared");
        writeProfile(profiles, "disablednotsaveworkload", "Holding", "/holding");
        writeProfile(profiles, "disabledsaveworkload", "Waiting", "/waiting");
        writeProfile(profiles, "disablednotsaveworkload", "Quiet", "/quiet");
    }

    // Writes the record file the next loadPersistFile or recover reads.
    void writeRecords(const std::vector<std::vector<std::string>>& entries) {
        VorPersistableMap map;
        ASSERT_EQ(0, map.init(true, "LumApplicationPersistInfo", "LumPersistFile.kelobk", recordsDirectory.c_str(),
                              0600, 0755));
        for (const std::vector<std::string>& e : entries) {
            LumApplicationPersistInfo* info = new LumApplicationPersistInfo();
            info->setOrkUrl(e[1].c_str());
            info->setOrkId(e[2].c_str());
            info->setOrkVersion(3);
            map.add(e[0].c_str(), info);
        }
        ASSERT_EQ(0, map.commit());
    }

    std::vector<std::string> eventsOf(const std::string& app) { return manager->handleOf(app)->events(); }

    std::string recordFile() const { return recordsDirectory + "/LumPersistFile.kelobk"; }
};

// A leftover temporary file is deleted and the file read; a big-endian file
// is read; a file cut inside a key is set aside in place of an older one,
// leaving no records.
TEST_F(RecoveryWalkTest, TheRecordFileAtStart) {
    writeRecords({{"/restored", "h:1", "id-1"}});
    writeFile(recordFile() + ".tmp", "unfinished");
    testing_util::LogCollector log(MANAGER_LOGGER);
    manager->loadPersistFile();
    EXPECT_FALSE(fileExists(recordFile() + ".tmp"));
    EXPECT_EQ((std::vector<std::string>{"/restored=h:1,id-1,3"}), records());
    EXPECT_TRUE(log.contains("DEBUG", "<The app persist file was loaded successfully."));
    EXPECT_TRUE(log.contains("DEBUG", "/restored: app<>, orkUrl<h:1>, orkId<id-1>, orkVer<3>"));

    // Big-endian: flag 0, the key "/b", an empty name, "h:2", "id-2", 3.
    const std::string bigEndian = std::string("\0\xAA\xAA\xAA\0\0\0\x03/b\0\xAA\0\0\0\x01\0\xAA\xAA\xAA"
                                              "\0\0\0\x04h:2\0\0\0\0\x05id-2\0\xAA\xAA\xAA\0\0\0\x03",
                                              44);
    writeFile(recordFile(), bigEndian);
    manager->loadPersistFile();
    EXPECT_EQ((std::vector<std::string>{"/b=h:2,id-2,3"}), records());

    const std::string cut = bigEndian.substr(0, 10);
    writeFile(recordFile(), cut);
    writeFile(recordFile() + ".bad", "older");
    manager->loadPersistFile();
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(cut, readFile(recordFile() + ".bad"));
    EXPECT_FALSE(fileExists(recordFile()));

    // A record cut after its URL is set aside the same way.
    const std::string cutRecord = bigEndian.substr(0, 28);
    writeFile(recordFile(), cutRecord);
    manager->loadPersistFile();
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(cutRecord, readFile(recordFile() + ".bad"));
}

// Enabled applications: a record with a reachable URL restores the handle to
// the recorded ork id and connects to the manager, which registers on that
// connection (no resource request: no recover); a URL that refuses the
// connection restarts the handle; no record or no URL releases it.
// Disabled applications: a consumer an enabled application shares is left
// alone; one still holding a slot gives it back, one with a request only
// cancels it, each then unregistered.
TEST_F(RecoveryWalkTest, EachApplicationIsRestoredReleasedOrCleanedUp) {
    testing_util::TestOrkProcess running("persisted-r", "127.0.0.1:1", "Restored");
    const std::string url = running.url();
    ASSERT_NE("", url);
    const int closedPort = testing_util::freeLoopbackPort();
    writeRecords({{"/restored", url, "persisted-r"},
                  {"/refused", "127.0.0.1:" + std::to_string(closedPort), "persisted-f"},
                  {"/nourl", "", "persisted-n"}});
    rud.script("reply LUM_SDK_/holding allocation a7 /holding");
    rud.script("reply LUM_SDK_/holding host h7 1 type=Linux64");
    rud.script("reply LUM_SDK_/waiting allocation a8 /waiting");
    testing_util::LogCollector log(MANAGER_LOGGER);
    testing_util::LogCollector resources("servers.common.resmngr.RUDResManager");

    ASSERT_EQ(0, manager->recover());
    EXPECT_NE("", running.waitLine("accepted LUM>persisted-r"));
    EXPECT_TRUE(eventually([&] { return eventsOf("Restored").size() == 3 && eventsOf("Refused").size() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"registerConsumer", "restore", "run:" + url}), eventsOf("Restored"));
    EXPECT_EQ((std::vector<std::string>{"registerConsumer", "restore", "restart"}), eventsOf("Refused"));
    EXPECT_EQ((std::vector<std::string>{"registerConsumer", "release"}), eventsOf("NoRecord"));
    EXPECT_EQ((std::vector<std::string>{"registerConsumer", "release"}), eventsOf("NoUrl"));
    EXPECT_EQ((std::vector<std::string>{"registerConsumer", "release"}), eventsOf("SharedOn"));
    // The handles answer to their recorded ork ids now.
    EXPECT_EQ(manager->handleOf("Restored").get(), manager->findOrk("persisted-r").get());
    EXPECT_FALSE(manager->findOrk("ork-Restored"));
    EXPECT_EQ(manager->handleOf("Refused").get(), manager->findOrk("persisted-f").get());

    // The disabled consumers, one after the other (the shared one not at
    // all): registered, the slot given back or the request cancelled, and
    // unregistered.
    std::vector<std::string> steps;
    for (const testing_util::FakeRudCall& call : rud.calls()) {
        if (call.function == "rud_register2") steps.push_back("register " + call.get("name"));
        if (call.function == "rud_allocfree" || call.function == "rud_unregister") steps.push_back(call.function);
    }
    EXPECT_EQ((std::vector<std::string>{"register LUM_SDK_/KeepAlive", "register LUM_SDK_/holding", "rud_unregister",
                                        "register LUM_SDK_/quiet", "rud_unregister", "register LUM_SDK_/waiting",
                                        "rud_allocfree", "rud_unregister"}),
              steps);
    // Given back through the resource manager (at its next housekeeping pass).
    EXPECT_TRUE(resources.contains("DEBUG", "In RUDResManager::release() :  with hostname 'h7'"));
    EXPECT_TRUE(log.contains("DEBUG", "Resource requested for consumer /holding"));
    EXPECT_TRUE(log.contains("DEBUG", "Resource requested for consumer /waiting"));
    EXPECT_TRUE(log.contains("DEBUG", "Resource NOT requested for consumer /quiet"));
    EXPECT_FALSE(log.contains("DEBUG", "Resource requested for consumer /restored"));
    EXPECT_TRUE(log.contains("DEBUG", "OrkManager::restoreConnection(): Remove ORK(ork-Restored)"));
    EXPECT_TRUE(log.contains("DEBUG", "OrkManager::connectOrkTimeout: Entered: localName = LUM>persisted-f"));
}

// The record of a handle's current manager, written on request.
TEST_F(RecoveryWalkTest, TheRecordOfAHandleIsWrittenOnRequest) {
    manager->loadPersistFile();
    Ref<IOrk> handle = manager->assignOrk(application("Restored"));
    testing_util::LogCollector log(MANAGER_LOGGER);
    EXPECT_EQ(0, manager->removeAppPersist(handle));
    EXPECT_EQ((std::vector<std::string>{"/restored=,ork-Restored,0"}), records());
    EXPECT_TRUE(log.contains("DEBUG", "OrkManager::removeAppPersist: Entered: consumer = /restored"));
    EXPECT_TRUE(log.contains("DEBUG", "OrkManager::removeAppPersist: Exited: consumer = /restored"));
    expectImage(recordFilePattern("/restored", "", "ork-Restored", 0), readFile(recordFile()));
}

}  // namespace
