// Package synchronisation against the fake repository service, found through
// the fake orchestration library: what the profile is stamped with, what the
// repository is asked, in order, and what fails.
#include "servers/lum/registry/BaxPackageSync.h"
#include "testing/ErrorExpectations.h"
#include "testing/fakerepository/FakeRepository.h"
#include "testing/FakeRud.h"
#include "base/KeloI18n.h"
#include "common/xml/VorXmlUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using testing_util::FakeRepository;

const char* const CONSUMER = "/c";
const char* const STAMP_P1 = "<PackageVersion packageName=\"p1\" version=\"1\"></PackageVersion>\n";

// An application "app1" whose services (name, package) name the packages;
// `end` closes the document.
std::string packagedProfile(const std::vector<std::pair<std::string, std::string>>& services,
                            const std::string& end = "</Profile>", const std::string& open = "<Profile>") {
    std::string text = open + "<Consumer applicationName=\"app1\" consumerId=\"/c\"/><KELO version=\"4.0\"><ORK/></KELO>";
    bool first = true;
    for (const auto& [name, package] : services) {
        text += "<Service name=\"" + name + "\"" + (first ? " default=\"true\"" : "") + " packageName=\"" + package +
                "\"><osTypes/></Service>";
        first = false;
    }
    return text + end;
}

class BaxPackageSyncTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        KeloI18n::instance()->init(0, nullptr);
        VorXmlUtil::initialize();
    }
    void SetUp() override {
        address = fake.address();
        ASSERT_NE("", address);
        rud.script("default rud_locate 1 0 text=" + address);
    }
    // A connected synchronisation; its logon is the first request.
    Ref<BaxPackageSync> connected() {
        Ref<BaxPackageSync> sync(new BaxPackageSync());
        EXPECT_EQ(0, sync->init(CONSUMER, credential));
        return sync;
    }
    std::vector<std::string> requestsAfterLogon() {
        std::vector<std::string> all = fake.requests();
        EXPECT_FALSE(all.empty());
        EXPECT_EQ("logon secret-text /c", all.empty() ? "" : all.front());
        if (!all.empty()) all.erase(all.begin());
        return all;
    }

    testing_util::FakeRud rud;
    FakeRepository fake;
    std::string address;
    const VorData credential{"secret-text", 11};
};

TEST_F(BaxPackageSyncTest, StampsAndLinksFollowTheProfileAndTheRepository) {
    struct Case {
        const char* what;
        std::string list;
        std::string profile;
        std::string expected;  // the text afterwards
        std::vector<std::string> requests;
    };
    const std::string p1 = packagedProfile({{"S", "p1"}});
    const std::string stamped = p1.substr(0, p1.size() - 10) + STAMP_P1 + "</Profile>";
    const Case cases[] = {
        {"the first entry not removed; links of the application undone first",
         "list p1:2:1 p1:1:0 q:3:0:app1,other old:1:1:app1", p1, stamped,
         {"getModuleList", "linkModuleApplication app1 q 0", "linkModuleApplication app1 old 0",
          "linkModuleApplication app1 p1 1"}},
        {"two services of one package", "list p1:1:0", packagedProfile({{"A", "p1"}, {"B", "p1"}}),
         packagedProfile({{"A", "p1"}, {"B", "p1"}}, std::string(STAMP_P1) + STAMP_P1 + "</Profile>"),
         {"getModuleList", "linkModuleApplication app1 p1 1", "linkModuleApplication app1 p1 1"}},
        {"stamps already there are replaced", "list p1:1:0:app1",
         p1.substr(0, p1.size() - 10) + "<PackageVersion packageName=\"p1\" version=\"9\"></PackageVersion>\n</Profile>",
         stamped, {"getModuleList", "linkModuleApplication app1 p1 0", "linkModuleApplication app1 p1 1"}},
        {"no list from the repository", "list absent", p1, p1, {"getModuleList", "linkModuleApplication app1 p1 1"}},
        {"a closing tag written otherwise gets no stamp", "list p1:1:0",
         packagedProfile({{"S", "p1"}}, "</x:Profile>", "<x:Profile xmlns:x=\"urn:x\">"),
         packagedProfile({{"S", "p1"}}, "</x:Profile>", "<x:Profile xmlns:x=\"urn:x\">"),
         {"getModuleList", "linkModuleApplication app1 p1 1"}},
        {"what follows the closing tag goes", "list p1:1:0", p1 + "<!-- after -->", stamped,
         {"getModuleList", "linkModuleApplication app1 p1 1"}},
        {"no package named: only the unlinks", "list q:1:0:app1", packagedProfile({{"S", ""}}),
         packagedProfile({{"S", ""}}), {"getModuleList", "linkModuleApplication app1 q 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeRepository repository;
        rud.script("answer rud_locate 1 0 text=" + repository.address());
        ASSERT_TRUE(repository.command(c.list));
        Ref<BaxPackageSync> sync(new BaxPackageSync());
        ASSERT_EQ(0, sync->init(CONSUMER, credential));
        ACE_CString text(c.profile.c_str());
        EXPECT_EQ(0, sync->doPackageVersion(text));
        EXPECT_EQ(c.expected, text.c_str());
        std::vector<std::string> requests = repository.requests();
        ASSERT_FALSE(requests.empty());
        requests.erase(requests.begin());
        EXPECT_EQ(c.requests, requests);
    }
}

TEST_F(BaxPackageSyncTest, APackageOnlyRemovedAtTheRepositoryIsNotDeployed) {
    ASSERT_TRUE(fake.command("list p1:1:1 p1:2:1"));
    Ref<BaxPackageSync> sync = connected();
    ACE_CString text(packagedProfile({{"S", "p1"}}).c_str());
    EXPECT_EQ(code(0xc80062d6), sync->doPackageVersion(text));
    const RaisedError error = lastError();
    EXPECT_EQ(code(0xc80062d6), error.code);
    EXPECT_EQ((std::vector<std::string>{"p1", "/c"}), error.arguments);
    EXPECT_EQ(packagedProfile({{"S", "p1"}}), text.c_str());
    EXPECT_EQ(std::vector<std::string>{"getModuleList"}, requestsAfterLogon());
}

// The stamp is an attribute value: the name is escaped, and the stamped
// text still parses to the same name.
TEST_F(BaxPackageSyncTest, ANameThatNeedsEscapingLeavesAProfileThatParses) {
    ASSERT_TRUE(fake.command("list a&b:1:0"));
    Ref<BaxPackageSync> sync = connected();
    ACE_CString text(packagedProfile({{"S", "a&amp;b"}}).c_str());
    ASSERT_EQ(0, sync->doPackageVersion(text));
    EXPECT_NE(ACE_CString::npos, text.find("<PackageVersion packageName=\"a&amp;b\" version=\"1\">"));
    ACE_CString name;
    ASSERT_TRUE(VorXmlUtil::getAttributeFromText(text, "PackageVersion", "packageName", name));
    EXPECT_STREQ("a&b", name.c_str());
    EXPECT_EQ((std::vector<std::string>{"getModuleList", "linkModuleApplication app1 a&b 1"}), requestsAfterLogon());
}

TEST_F(BaxPackageSyncTest, UndoUnlinksWhatTheStampingLinked) {
    ASSERT_TRUE(fake.command("list p1:1:0 p2:1:0"));
    Ref<BaxPackageSync> sync = connected();
    ACE_CString text(packagedProfile({{"A", "p1"}, {"B", "p2"}}).c_str());
    ASSERT_EQ(0, sync->doPackageVersion(text));
    // A different text later changes nothing: the packages were taken once.
    EXPECT_EQ(0, sync->undoPackageVersion(packagedProfile({{"S", "other"}}).c_str()));
    EXPECT_EQ((std::vector<std::string>{"getModuleList", "linkModuleApplication app1 p1 1",
                                        "linkModuleApplication app1 p2 1", "linkModuleApplication app1 p1 0",
                                        "linkModuleApplication app1 p2 0"}),
              requestsAfterLogon());
    // Without a connection there is nothing to undo.
    EXPECT_EQ(0, BaxPackageSync().undoPackageVersion(text));
}

TEST_F(BaxPackageSyncTest, ARefusedLinkEndsTheWalkWithTheRepositorysError) {
    ASSERT_TRUE(fake.command("list p1:1:0 p2:1:0"));
    ASSERT_TRUE(fake.command("next linkModuleApplication fail -77"));
    Ref<BaxPackageSync> sync = connected();
    ACE_CString text(packagedProfile({{"A", "p1"}, {"B", "p2"}}).c_str());
    EXPECT_EQ(-77, sync->doPackageVersion(text));
    delete vor::takeLastError();
    EXPECT_EQ((std::vector<std::string>{"getModuleList", "linkModuleApplication app1 p1 1"}), requestsAfterLogon());
}

TEST(BaxPackageSyncSetupTest, TheRepositoryMustBeListedAndReachable) {
    KeloI18n::instance()->init(0, nullptr);
    testing_util::FakeRud rud;
    const VorData credential("c", 1);
    {
        BaxPackageSync sync;
        EXPECT_EQ(code(0xc80062d4), sync.init(CONSUMER, credential));
        EXPECT_EQ(code(0xc80062d4), lastError().code);
    }
    {
        rud.script("answer rud_open 1 0");
        BaxPackageSync sync;
        EXPECT_EQ(code(0xc80062d3), sync.init(CONSUMER, credential));
        delete vor::takeLastError();
    }
    {
        rud.script("answer rud_locate 1 0 text=");
        BaxPackageSync sync;
        EXPECT_EQ(code(0xc80062d2), sync.init(CONSUMER, credential));
        EXPECT_EQ(std::vector<std::string>{""}, lastError().arguments);
    }
}

TEST(BaxPackageSyncStampTest, OldStampsComeOutWithTheLineFeedAfterTheLastOnly) {
    struct Case {
        std::string before;
        std::string after;
    };
    const Case cases[] = {
        {"<P><PackageVersion packageName=\"a\" version=\"1\"></PackageVersion>\n<PackageVersion x=\"\"></PackageVersion>\n</P>",
         "<P></P>"},
        {"<P><PackageVersion packageName=\"a\"/>\n<PackageVersion packageName=\"b\"/>\n</P>", "<P></P>"},
        // Not written by stamping: the character after the last stays.
        {"<P><PackageVersion packageName=\"a\"></PackageVersion></P>", "<P></P>"},
        {"<P>no stamps</P>", "<P>no stamps</P>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        BaxPackageSync sync;
        ACE_CString text(c.before.c_str());
        EXPECT_EQ(0, sync.clearVersionInfo(text));
        EXPECT_EQ(c.after, text.c_str());
    }
    BaxPackageSync sync;
    ACE_CString open("<P><PackageVersion packageName=\"a\"></P>");
    EXPECT_EQ(code(0xc80062d5), sync.clearVersionInfo(open));
    delete vor::takeLastError();
}

}  // namespace
