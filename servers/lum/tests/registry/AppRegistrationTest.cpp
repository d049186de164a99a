// Registration, profile update and removal on the registry over temporary
// folders, with the fake repository service as a real process: the result,
// the status, the stored files, the consumer registration and the requests
// the repository received.
#include "servers/lum/registry/ConfigManager.h"
#include "testing/ErrorExpectations.h"
#include "testing/fakerepository/FakeRepository.h"
#include "testing/FakeRud.h"
#include "servers/ork/history/HistoryConfig.h"
#include "servers/lum/registry/HistoryController.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/tests/registry/RegistryTestSupport.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "common/xml/VorXmlUtil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using lum_test::registryProfile;
using testing_util::FakeRepository;
using testing_util::fileExists;
using testing_util::readFile;
using testing_util::writeFile;

const char* const REGISTRY_LOGGER = "lum.configManager.LumConfigManager";

// The look-up's result is not checked here. Tests that need a real guid compare its length with
// 36, the size of the usual text form with hyphens.
std::string guidOf(const std::string& profile) {
    ACE_CString guid;
    VorXmlUtil::getElementTextFromText(profile.c_str(), "ApplicationProfileGuid", guid);
    return guid.c_str();
}

// The periodic clean-up of the name is registered: withdrawing it works
// (and is then registered again, so the check changes nothing).
bool cleanupRegistered(const std::string& name) {
    // The name is all that is filled in, and it is enough to find the registration.
    Ref<IHistoryConfig> history(new HistoryConfig());
    history->setApplicationName(name.c_str());
    if (HistoryController::instance()->unregisterFromPeriodicCleanup(history) != 0) {
        // A refused withdrawal leaves an error pending. It is taken and deleted here so that a
        // test's later look at the last error does not find it.
        delete vor::takeLastError();
        return false;
    }
    HistoryController::instance()->registerForPeriodicCleanup(history);
    return true;
}

// The order of the members matters. home and profiles are built from dir, so dir comes first;
// config comes after orkManager, so it is destroyed before the manager it was given a pointer to.
class AppRegistrationTest : public ::testing::Test {
protected:
    // The catalogue has to be open for the tests that compare message texts, such as the hint
    // 25268 and the formatted text 25022.
    static void SetUpTestSuite() {
        KeloI18n::instance()->init(0, nullptr);
        VorXmlUtil::initialize();
    }
    void SetUp() override {
        const std::string address = repository.address();
        ASSERT_NE("", address);
        // This is how the registry finds the repository: the fake library answers rud_locate with
        // the address of the fake process, so its requests arrive there and can be read back.
        rud.script("default rud_locate 1 0 text=" + address);
        // p1 is the package that profile() writes into each document, so the repository has to
        // list it before a registration can link it.
        ASSERT_TRUE(repository.command("list p1:1:0"));
        // Only the top folder is made here. The status folders below it, such as enabled, come
        // from the registry.
        mkdir(profiles.c_str(), 0755);
        config.setOrkManager(&orkManager);
        ASSERT_EQ(0, config.init(profiles.c_str(), ""));
    }

    std::string profile(const std::string& name, const std::string& consumer, const std::string& kelo = "") {
        return registryProfile(name, consumer, kelo, "", "p1");
    }
    // Returns 0 or the negative error code. name and status are outputs, and tests pass the same
    // pair to several calls, so the pair holds what the latest call wrote.
    int32_t add(const std::string& text, ACE_CString& name, ACE_CString& status) {
        ACE_CString profileText(text.c_str());
        return config.addAppProfile(profileText, name, status, credential);
    }
    // The status doubles as the folder name: enabled and a1 give profiles/enabled/a1.xml.
    std::string stored(const std::string& status, const std::string& name) {
        return readFile(profiles + "/" + status + "/" + name + ".xml");
    }

    testing_util::TempDir dir;
    testing_util::ScopedEnv home{"KELO_HOME", dir.path().c_str()};
    std::string profiles = dir.file("profiles");
    testing_util::FakeRud rud;
    FakeRepository repository;
    lum_test::RecordingOrkManager orkManager;
    ConfigManager config;
    // The length 6 counts the letters without a closing NUL. The repository reports the same bytes
    // in its logon request.
    const VorData credential{"secret", 6};
};

TEST_F(AppRegistrationTest, ANewConsumerRegistersEnabled) {
    ACE_CString name, status;
    ASSERT_EQ(0, add(profile("a1", "/A"), name, status));
    EXPECT_STREQ("a1", name.c_str());
    EXPECT_STREQ("enabled", status.c_str());
    const std::string text = stored("enabled", "a1");
    EXPECT_EQ(36u, guidOf(text).size());
    // The stored text is the document as re-serialised: the stamp is there.
    ACE_CString stampedVersion;
    EXPECT_TRUE(VorXmlUtil::getAttributeFromText(text.c_str(), "PackageVersion", "version", stampedVersion));
    EXPECT_STREQ("1", stampedVersion.c_str());
    EXPECT_EQ(std::vector<std::string>{"registerConsumer a1"}, orkManager.calls());
    // The order is part of the check: log on with the caller's credential for the consumer, fetch
    // the module list, then link. The closing 1 of the link request turns to 0 when the link is
    // taken away.
    EXPECT_EQ((std::vector<std::string>{"logon secret /A", "getModuleList", "linkModuleApplication a1 p1 1"}),
              repository.requests());
    Ref<IApplication> application;
    config.getApplication("a1", application);
    ASSERT_TRUE(application);
    ACE_CString guid;
    application->getProfileGuid(guid);
    // The application in memory and the file on disk must carry the same guid, because the old
    // file of an update or a removal is later found by that guid.
    EXPECT_EQ(guidOf(text), guid.c_str());
    EXPECT_TRUE(cleanupRegistered("a1"));
}

TEST_F(AppRegistrationTest, AConsumerHeldByAnEnabledApplicationRegistersDisabled) {
    ACE_CString name, status;
    ASSERT_EQ(0, add(profile("a1", "/A"), name, status));
    // The second registration still returns 0. The conflict over /A shows only in the status, in
    // the folder the file goes to and in the missing second registerConsumer call.
    ASSERT_EQ(0, add(profile("a2", "/A"), name, status));
    EXPECT_STREQ("disabled", status.c_str());
    EXPECT_TRUE(fileExists(profiles + "/disablednotsaveworkload/a2.xml"));
    EXPECT_EQ(std::vector<std::string>{"registerConsumer a1"}, orkManager.calls());
}

TEST_F(AppRegistrationTest, AConsumerThatCannotRegisterLeavesTheApplicationDisabled) {
    // The recording manager now refuses the consumer. The registration itself still succeeds, so
    // the failure appears as a status and a log line, not as a result code.
    orkManager.failCode = code(0xc80061cc);
    testing_util::LogCollector log(REGISTRY_LOGGER);
    ACE_CString name, status;
    ASSERT_EQ(0, add(profile("a1", "/A"), name, status));
    EXPECT_STREQ("disabled", status.c_str());
    EXPECT_TRUE(fileExists(profiles + "/disablednotsaveworkload/a1.xml"));
    // The logged number is the low half of the error code: 0x61cc is 25036.
    EXPECT_TRUE(log.contains("WARN", "Code[S25036]"));
    EXPECT_TRUE(log.contains("DEBUG", "ConfigManager::addAppProfile(): Failed to register consumer /A. Set app status "
                                      "to disable for application  a1"));
}

TEST_F(AppRegistrationTest, RefusedRegistrations) {
    ACE_CString name, status;
    ASSERT_EQ(0, add(profile("a1", "/A"), name, status));
    // Counted after the one good registration, so any request made by the three refused ones below
    // would raise the number.
    const size_t before = repository.requests().size();

    EXPECT_EQ(code(0xc80061a9), add(profile("a1", "/B"), name, status));
    const RaisedError exists = lastError();
    ACE_CString hint;
    KeloI18n::instance()->i18n(25268, hint);
    EXPECT_EQ((std::vector<std::string>{"a1", hint.c_str()}), exists.arguments);
    // If the catalogue gave no text, the comparison above would match empty with empty; this check
    // rules that out.
    EXPECT_NE("", exists.arguments[1]);

    // Apart from the application name the document is filled in, consumer id included, so the
    // refusal can be put down to the missing name.
    const std::string nameless = "<Profile><Consumer consumerId=\"/C\"/><KELO version=\"4.0\"><ORK/></KELO>"
                                 "<Service name=\"S\" default=\"true\" packageName=\"p1\"><osTypes/></Service></Profile>";
    EXPECT_EQ(code(0xc80061c3), add(nameless, name, status));
    EXPECT_TRUE(lastError().arguments.empty());

    // No consumer id: the error's arguments are empty, and its text reads whole without them.
    const std::string consumerless = "<Profile><Consumer applicationName=\"a2\"/><KELO version=\"4.0\"><ORK/></KELO>"
                                     "<Service name=\"S\" default=\"true\" packageName=\"p1\"><osTypes/></Service></Profile>";
    EXPECT_EQ(code(0xc80061be), add(consumerless, name, status));
    const RaisedError missing = lastError();
    vor::ArgList arguments;
    for (const std::string& argument : missing.arguments) arguments.push_back(argument.c_str());
    // 25022 is the low half of the code checked above, 0x61be. Formatting it with the error's own
    // empty argument list shows that the text leaves no gap for a value.
    EXPECT_EQ("The application profile names no consumer id: the consumerId attribute of its Consumer element is "
              "missing or empty.",
              std::string(vor::formatMessageArgs(25022, arguments).c_str()));
    // None reached the repository.
    EXPECT_EQ(before, repository.requests().size());
}

// The save fails (its status folder is read-only): the entry, its periodic
// clean-up and the links go again, and the save's error is the result.
TEST_F(AppRegistrationTest, ARegistrationThatCannotSaveLeavesNothingBehind) {
    lum_test::ReadOnlyFolder enabled(profiles + "/enabled");
    // Permission bits do not hold back a superuser, so the failed save this test depends on cannot
    // be produced everywhere.
    if (!enabled.usable()) GTEST_SKIP() << "no read-only folder here";
    enabled.lock();
    ACE_CString name, status;
    const int32_t result = add(profile("a1", "/A"), name, status);
    EXPECT_GT(0, result);
    EXPECT_EQ(result, lastError().code);
    Ref<IApplication> application;
    config.getApplication("a1", application);
    EXPECT_FALSE(application);
    EXPECT_FALSE(cleanupRegistered("a1"));
    // The link is made before the save is tried and is taken back afterwards by the same request
    // with 0. No second logon is needed for that.
    EXPECT_EQ((std::vector<std::string>{"logon secret /A", "getModuleList", "linkModuleApplication a1 p1 1",
                                        "linkModuleApplication a1 p1 0"}),
              repository.requests());
}

TEST_F(AppRegistrationTest, EachRegistrationGetsANewGuid) {
    ACE_CString name, status;
    ASSERT_EQ(0, add(profile("a1", "/A"), name, status));
    // Read before the removal, since deleting the application takes its file out of the enabled
    // folder.
    const std::string first = guidOf(stored("enabled", "a1"));
    // The name has to be free again: a second registration under a name still in use is refused.
    ASSERT_EQ(0, config.deleteAppProfile("a1", credential, false));
    ASSERT_EQ(0, add(profile("a1", "/A"), name, status));
    const std::string second = guidOf(stored("enabled", "a1"));
    EXPECT_EQ(36u, second.size());
    EXPECT_NE(first, second);
}

TEST_F(AppRegistrationTest, AnUpdateWithoutATextSavesTheStoredProfileUnderANewGuid) {
    ACE_CString name, status;
    ASSERT_EQ(0, add(profile("a1", "/A"), name, status));
    const std::string oldGuid = guidOf(stored("enabled", "a1"));
    // An empty text means "keep the stored profile"; the update still writes it again under a
    // fresh guid.
    ACE_CString empty;
    Ref<IApplication> application;
    ASSERT_EQ(0, config.updateAppProfile("a1", empty, application, credential));
    const std::string newGuid = guidOf(stored("enabled", "a1"));
    EXPECT_EQ(36u, newGuid.size());
    EXPECT_NE(oldGuid, newGuid);
    // The replaced version is not deleted but kept under its old guid, so versions of the same
    // application do not overwrite each other.
    EXPECT_TRUE(fileExists(profiles + "/pendingCleanup/default/a1." + oldGuid + ".xml"));
    // The stamps were replaced, not added to.
    const std::string text = stored("enabled", "a1");
    // The first and the last position are equal only if there is no second PackageVersion element.
    EXPECT_EQ(text.find("<PackageVersion"), text.rfind("<PackageVersion"));
    ACE_CString guid;
    application->getProfileGuid(guid);
    EXPECT_EQ(newGuid, guid.c_str());
}

TEST_F(AppRegistrationTest, AnUpdateNamingAnotherConsumerIsRefusedBeforeTheRepository) {
    ACE_CString name, status;
    ASSERT_EQ(0, add(profile("a1", "/A"), name, status));
    const size_t before = repository.requests().size();
    ACE_CString other(profile("a1", "/B").c_str());
    Ref<IApplication> application;
    // updateAppProfile reports a refusal by raising, while addAppProfile and deleteAppProfile
    // return the code; hence raisedBy here.
    const RaisedError refused = raisedBy([&] { config.updateAppProfile("a1", other, application, credential); });
    EXPECT_EQ(code(0xc80061bf), refused.code);
    // The arguments are the application, the consumer it is registered with and the one the new
    // text names, in that order.
    EXPECT_EQ((std::vector<std::string>{"a1", "/A", "/B"}), refused.arguments);
    EXPECT_EQ(before, repository.requests().size());
    const RaisedError unknown = raisedBy([&] { config.updateAppProfile("zz", other, application, credential); });
    EXPECT_EQ(code(0xc80061ab), unknown.code);
}

TEST_F(AppRegistrationTest, RemovalWithAndWithoutItsHistory) {
    // Both passes use the name a1, which works only because the first pass removes it completely.
    // Each pass has its own history folder, so a file left by one cannot answer for the other.
    for (bool keepHistory : {false, true}) {
        SCOPED_TRACE(keepHistory ? "keeping the history" : "removing the history");
        const std::string history = dir.file(keepHistory ? "kept" : "removed");
        mkdir(history.c_str(), 0755);
        writeFile(history + "/a1_session.kelodb", "s");
        ACE_CString name, status;
        ASSERT_EQ(0, add(profile("a1", "/A", "<DataHistory path=\"" + history + "\"/>"), name, status));
        const std::string guid = guidOf(stored("enabled", "a1"));
        ASSERT_TRUE(cleanupRegistered("a1"));
        const size_t before = repository.requests().size();

        ASSERT_EQ(0, config.deleteAppProfile("a1", credential, keepHistory));
        EXPECT_EQ(keepHistory, fileExists(history + "/a1_session.kelodb"));
        EXPECT_FALSE(cleanupRegistered("a1"));
        EXPECT_FALSE(fileExists(profiles + "/enabled/a1.xml"));
        // The profile is put aside under its guid in both passes: keepHistory decides over the
        // session data only.
        EXPECT_TRUE(fileExists(profiles + "/pendingCleanup/default/a1." + guid + ".xml"));
        Ref<IApplication> application;
        config.getApplication("a1", application);
        EXPECT_FALSE(application);
        const std::vector<std::string> requests = repository.requests();
        // Slicing from before drops the requests of the registration. A removal logs on anew and
        // unlinks, without asking for the module list.
        EXPECT_EQ((std::vector<std::string>{"logon secret /A", "linkModuleApplication a1 p1 0"}),
                  std::vector<std::string>(requests.begin() + before, requests.end()));
    }
    // After the loop a1 is no longer registered, so one more removal is refused, with the name as
    // the error's only argument.
    EXPECT_EQ(code(0xc80061b7), config.deleteAppProfile("a1", credential, false));
    EXPECT_EQ(std::vector<std::string>{"a1"}, lastError().arguments);
}

}  // namespace
