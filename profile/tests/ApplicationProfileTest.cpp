#include "profile/ApplicationProfile.h"

#include "profile/tests/ProfileDocuments.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct DocumentCase {
    const char* what;
    std::string text;
    int32_t expected;
};

TEST_F(ProfileTest, InitReportsEachDocumentFaultByItsCodeAndKeepsItAsTheLastError) {
    const std::string kelo39 = "<KELO version=\"3.9\"/>";
    const DocumentCase cases[] = {
        {"malformed XML", "<Profile><Consumer></Profile>", code(0x89007d05)},
        {"text cut short", "<Profile><Service name=\"S\"><osTypes/>", code(0x89007d05)},
        {"empty text", "", code(0x89007d05)},
        {"external entity", "<!DOCTYPE Profile [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><Profile>&x;</Profile>",
         code(0x89007d05)},
        {"root without children", "<Profile version=\"4.0\"/>", code(0x89007d07)},
        {"white space only", "<Profile> </Profile>", code(0x88007d3c)},
        {"no service", profileXml("<Consumer applicationName=\"A\"/>"), code(0x88007d3c)},
        {"two defaults", profileXml("<Service name=\"b\" default=\"TRUE\"><x/></Service>"
                                    "<Service name=\"a\" default=\"true\"><x/></Service>"),
         code(0x88007d3a)},
        {"duplicate service", profileXml("<Service name=\"S\"><x/></Service><Service name=\"S\"><y/></Service>"),
         code(0x88007d3b)},
        {"mixed control forms", profileXml("<Service name=\"S\"><Control><Method name=\"invoke\"/>"
                                           "<Timeout/></Control></Service>"),
         code(0x88007d3e)},
        {"KELO 3.9 without TEP", profileXml(kelo39 + ONE_SERVICE), code(0x89007d5c)},
        {"KELO without version in a 4.0 profile", profileXml(std::string("<KELO/>") + ONE_SERVICE, "version=\"4.0\""),
         code(0x89007d5f)},
        {"TEP without osTypes below 4", profileXml(std::string("<KELO version=\"3.1\"><TEP/></KELO>") + ONE_SERVICE),
         code(0x89007d5d)},
        {"type names a missing service",
         profileXml(std::string(ONE_SERVICE) + "<SessionTypes><Type name=\"T\" serviceName=\"X\"/></SessionTypes>"),
         code(0x88007d3d)},
        {"package needed", profileXml("<Service name=\"S\"><osTypes><osType startCmd=\"${KELO_DEPLOY_DIR}/s\"/>"
                                      "</osTypes></Service>"),
         code(0x88007d39)},
    };
    for (const DocumentCase& c : cases) {
        Ref<ApplicationProfile> fresh(new ApplicationProfile());
        Loaded loaded = loadInto(*fresh, c.text);
        EXPECT_EQ(c.expected, loaded.result) << c.what;
        EXPECT_EQ(c.expected, loaded.error.code) << c.what;
    }
}

TEST_F(ProfileTest, AMissingOrEmptyBlockHasNoProfileText) {
    EXPECT_EQ(code(0x89007d03), profile->init(nullptr));
    EXPECT_EQ(code(0x89007d03), lastError().code);
    ACE_Message_Block empty(static_cast<size_t>(0));
    EXPECT_EQ(code(0x89007d03), profile->init(&empty));
    EXPECT_EQ(code(0x89007d03), lastError().code);
}

TEST_F(ProfileTest, TheErrorsOfTheChecksCarryTheirArguments) {
    Loaded two = loadInto(*profile, profileXml("<Consumer applicationName=\"App\"/>"
                                               "<Service name=\"b\" default=\"TRUE\"><x/></Service>"
                                               "<Service name=\"a\" default=\"true\"><x/></Service>"));
    EXPECT_EQ((std::vector<std::string>{"b", "App"}), two.error.arguments) << "the second in name order";

    Ref<ApplicationProfile> other(new ApplicationProfile());
    Loaded missing = loadInto(*other, profileXml("<Consumer applicationName=\"App\"/><Service name=\"S\"><x/></Service>"
                                                 "<SessionTypes><Type name=\"T\" serviceName=\"X\"/></SessionTypes>"));
    EXPECT_EQ((std::vector<std::string>{"T", "X", "App"}), missing.error.arguments);
}

TEST_F(ProfileTest, TheTextIsReadWithinTheBlockNeverPastIt) {
    const std::string text = profileXml(ONE_SERVICE);
    // No terminating NUL inside the block's data, and bytes after it that would break the document.
    ACE_Message_Block block(text.size() + 64);
    std::memset(block.base(), '<', block.size());
    block.copy(text.data(), text.size());
    EXPECT_EQ(0, profile->init(&block));
    EXPECT_TRUE(profile->hasService("S"));

    // A text that goes on in a chained block.
    Ref<ApplicationProfile> chained(new ApplicationProfile());
    ACE_Message_Block head(text.size());
    head.copy(text.data(), 10);
    ACE_Message_Block tail(text.size() + 1);
    tail.copy(text.c_str() + 10, text.size() - 10 + 1);
    head.cont(&tail);
    EXPECT_EQ(0, chained->init(&head));
    head.cont(nullptr);
    EXPECT_TRUE(chained->hasService("S"));
}

TEST_F(ProfileTest, ASingleServiceBecomesTheDefaultOfEveryTypeWithoutOne) {
    load(profileXml("<Service name=\"Only\"><osTypes/></Service>"
                    "<SessionTypes><Type name=\"A\"/><Type name=\"B\" serviceName=\"Only\"/></SessionTypes>"));
    EXPECT_TRUE(profile->hasSessionType(""));
    EXPECT_EQ(ACE_CString("Only"), profile->getSessionServiceName(""));
    EXPECT_EQ(ACE_CString("Only"), profile->getSessionServiceName("A"));
    EXPECT_EQ(ACE_CString("Only"), profile->getSessionServiceName("B"));
}

TEST_F(ProfileTest, ADefaultOtherThanTrueDoesNotCount) {
    Loaded loaded = loadInto(*profile, profileXml("<Service name=\"a\" default=\"yes\"><x/></Service>"
                                                  "<Service name=\"b\"><x/></Service>"));
    EXPECT_EQ(code(0x88007d3c), loaded.result);
}

TEST_F(ProfileTest, SessionTypesAreFoundByNameAndTheEmptyNameIsAlwaysTheDefaults) {
    load(profileXml(std::string(ONE_SERVICE) +
                    "<SessionTypes><Type name=\"Fast\" priority=\"9\" expiryTime=\"2\" recoverable=\"true\"/>"
                    "<Type name=\"\" priority=\"5\"/><Type name=\"Fast\" priority=\"8\"/></SessionTypes>"));
    EXPECT_EQ(8u, profile->getSessionPriority("Fast")) << "a later type replaces an earlier one";
    EXPECT_EQ(86400u, profile->getSessionExpiryTime("Fast"));
    EXPECT_FALSE(profile->isSessionRecoverable("Fast"));
    EXPECT_EQ(1u, profile->getSessionPriority("")) << "the implicit type replaces one read with the empty name";
    ASSERT_NE(nullptr, profile->getSessionType("Fast"));
    EXPECT_EQ(ACE_CString("Fast"), profile->getSessionType("Fast")->getName());

    RaisedError missing = raisedBy([&] { profile->getSessionPriority("Slow"); });
    EXPECT_EQ(code(0x89007d20), missing.code);
    EXPECT_EQ(std::vector<std::string>{"Slow"}, missing.arguments);
    EXPECT_EQ(code(0x89007d20), raisedBy([&] { profile->getReclaimGracePeriod("Slow"); }).code);
    EXPECT_FALSE(profile->hasSessionType("Slow"));
}

TEST_F(ProfileTest, CheckSessionTypesRefusesTaskHistoryWithoutSessionHistory) {
    load(profileXml(std::string(ONE_SERVICE) +
                    "<SessionTypes><Type name=\"Ok\" persistSessionHistory=\"NONE\" persistTaskHistory=\"none\"/>"
                    "<Type name=\"Bad\" persistSessionHistory=\"None\"/></SessionTypes>"));
    RaisedError raised = raisedBy([&] { profile->checkSessionTypes(); });
    EXPECT_EQ(code(0x88007d2d), raised.code);
    EXPECT_EQ(std::vector<std::string>{"Bad"}, raised.arguments);
}

TEST_F(ProfileTest, GuidAndPackageVersionsAreKeptInDocumentOrder) {
    load(profileXml(std::string(ONE_SERVICE) +
                    "<ApplicationProfileGuid>0f8a</ApplicationProfileGuid><ApplicationProfileGuid/>"
                    "<PackageVersion packageName=\"p\" version=\"2\"/><PackageVersion/>"));
    EXPECT_EQ(ACE_CString("0f8a"), profile->getApplicationProfileGuid());
    std::vector<IApplicationProfile::PackageVersion> versions;
    EXPECT_EQ(2u, profile->getPackageVersions(versions));
    ASSERT_EQ(2u, versions.size());
    EXPECT_EQ(ACE_CString("p"), versions[0].first);
    EXPECT_EQ(ACE_CString("2"), versions[0].second);
    EXPECT_EQ(ACE_CString(""), versions[1].first);
    EXPECT_EQ(ACE_CString(""), versions[1].second);
    profile->setApplicationProfileGuid("g2");
    EXPECT_EQ(ACE_CString("g2"), profile->getApplicationProfileGuid());
}

TEST_F(ProfileTest, TheRegistryHandsOutOneRecordPerTag) {
    Ref<SessionMetadataConfig> first, second, found;
    EXPECT_FALSE(profile->findSessionMetadataConfig("gold", found));
    EXPECT_FALSE(found);
    EXPECT_FALSE(profile->getSessionMetadataConfig("gold", first));
    EXPECT_FALSE(profile->getSessionMetadataConfig("gold", second));
    EXPECT_EQ(first.get(), second.get());
    EXPECT_TRUE(profile->findSessionMetadataConfig("gold", found));
    EXPECT_EQ(first.get(), found.get());

    Ref<SessionMetadataConfig> recovered(new SessionMetadataConfig("gold"));
    profile->addSessionMetadataConfig(recovered);
    EXPECT_TRUE(profile->findSessionMetadataConfig("gold", found));
    EXPECT_EQ(recovered.get(), found.get());
    profile->removeSessionMetadataConfig("gold");
    profile->removeSessionMetadataConfig("absent");
    EXPECT_FALSE(profile->findSessionMetadataConfig("gold", found));
}

// A record that asks the registry again when the profile lets it go.
class ReentrantRecord : public SessionMetadataConfig {
public:
    ReentrantRecord(ApplicationProfile* profile, int32_t* seen) : SessionMetadataConfig("t"), profile_(profile), seen_(seen) {}
    ~ReentrantRecord() override {
        Ref<SessionMetadataConfig> found;
        *seen_ = raisedBy([&] { profile_->findSessionMetadataConfig("t", found); }).code;
    }

private:
    ApplicationProfile* profile_;
    int32_t* seen_;
};

TEST_F(ProfileTest, ARegistryCallWhileTheProfileIsDestroyedIsRefused) {
    int32_t seen = 0;
    ApplicationProfile* raw = profile.get();
    raw->addSessionMetadataConfig(Ref<SessionMetadataConfig>(new ReentrantRecord(raw, &seen)));
    profile = nullptr;
    EXPECT_EQ(code(0x89007d38), seen);
}

TEST_F(ProfileTest, PagingSectionsAreHandedOutAsCopies) {
    load(profileXml(std::string("<KELO version=\"4.0\"><JournalingTasks blockSize=\"512\" path=\"/j/\"/></KELO>") +
                    ONE_SERVICE));
    PagingConfiguration tasks;
    profile->getPagingConfiguration("JournalingTasks", tasks);
    EXPECT_EQ(512u, tasks.getBlockSize());
    EXPECT_EQ(ACE_CString("/j/"), tasks.getPath());
    PagingConfiguration input;
    profile->getPagingConfiguration("PagingTasksOutput", input);
    EXPECT_EQ(5, input.getPriority(1, 1));
    RaisedError raised = raisedBy([&] { profile->getPagingConfiguration("Paging", tasks); });
    EXPECT_EQ(code(0x89007d25), raised.code);
    EXPECT_EQ(std::vector<std::string>{"Paging"}, raised.arguments);
}

}  // namespace
