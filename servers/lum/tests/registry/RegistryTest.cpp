// The registry: application-name rules, consumer and status filters, the
// configuration keys, the start-up load and the clean-up list.
#include "servers/lum/registry/ConfigManager.h"
#include "servers/lum/registry/ProfileChecks.h"
#include "testing/ErrorExpectations.h"
#include "testing/FakeRud.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/lum/registry/LumApplication.h"
#include "servers/lum/support/LumErrors.h"
#include "servers/lum/tests/registry/RegistryTestSupport.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using lum_test::registryProfile;
using testing_util::fileExists;
using testing_util::TempDir;
using testing_util::writeFile;

// Tests write profile files into a temporary tree with store(), let config.init() load them, and
// then question the manager. The home variable is declared before config and points at the same
// tree, so no schema from an installed home is in effect while the manager lives.
class RegistryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        KeloI18n::instance()->init(0, nullptr);
        VorXmlUtil::initialize();
    }
    // Normally called before config.init(), which does the loading; a file stored later is on disk
    // but not in the registry. The mkdir results are ignored because the folders may already exist
    // from an earlier call.
    void store(const std::string& status, const std::string& name, const std::string& profile) {
        mkdir(profiles.c_str(), 0755);
        mkdir((profiles + "/" + status).c_str(), 0755);
        writeFile(profiles + "/" + status + "/" + name + ".xml", profile);
    }
    // The result code is dropped, so use this only for names known to be loaded, or test the
    // reference before using it.
    Ref<IApplication> application(const char* name) {
        Ref<IApplication> found;
        config.getApplication(name, found);
        return found;
    }
    // Keeps the map's own order, so expected lists are written in key order.
    std::vector<std::string> names(const IConfig::ApplicationMap& map) {
        std::vector<std::string> out;
        for (const auto& entry : map) out.push_back(entry.first.c_str());
        return out;
    }

    TempDir dir;
    testing_util::ScopedEnv home{"KELO_HOME", dir.path().c_str()};
    std::string profiles = dir.file("profiles");
    testing_util::FakeRud rud;
    ConfigManager config;
};

// The reserved word is refused in each of the three spellings tried, but only as the whole name:
// "all1" and "call" pass. A blank inside a name is allowed, while white space at either end is
// not.
TEST_F(RegistryTest, ApplicationNameRules) {
    struct Case {
        const char* name;
        int32_t code;
        // For forbidden characters these are the name, the offenders found and the full forbidden
        // set. The offenders follow the order of the set and appear once each: "a?:*" gives ":*?"
        // and "a::" gives ":".
        std::vector<std::string> arguments;
    } cases[] = {
        {"all", lum::APP_NAME_RESERVED, {"all"}},
        {"All", lum::APP_NAME_RESERVED, {"All"}},
        {"ALL", lum::APP_NAME_RESERVED, {"ALL"}},
        {"all1", 0, {}},
        {"call", 0, {}},
        {"a b", 0, {}},
        {"", 0, {}},
        {"a?:*", lum::APP_NAME_FORBIDDEN, {"a?:*", ":*?", "\\/:*?\"<>|'"}},
        {"a::", lum::APP_NAME_FORBIDDEN, {"a::", ":", "\\/:*?\"<>|'"}},
        {" a", lum::APP_NAME_SPACES, {" a"}},
        {"a\t", lum::APP_NAME_SPACES, {"a\t"}},
    };
    for (const Case& c : cases) {
        RaisedError raised = raisedBy([&] { ProfileChecks::checkAppNameReserved(c.name); });
        EXPECT_EQ(c.code, raised.code) << "[" << c.name << "]";
        EXPECT_EQ(c.arguments, raised.arguments) << "[" << c.name << "]";
    }
}

TEST_F(RegistryTest, TheStartUpLoadsEveryStatusAndSkipsWhatItCannotAdd) {
    store("enabled", "a1", registryProfile("a1", "/A", "<DataHistory path=\"/h\" lastingPeriod=\"2\"/>",
                                            " numOfPreloadedServices=\"3\""));
    // A second file for a name already taken by the enabled one. The first stays, as the status
    // expected below shows, and this one only leaves a warning.
    store("disabledsaveworkload", "a1", registryProfile("a1", "/A"));
    // It has a name but no consumer id, so it is skipped with a warning.
    store("enabled", "nocons", "<Profile><Consumer applicationName=\"nocons\"/></Profile>");
    store("disabledsaveworkload", "ds", registryProfile("ds", "/D", "", " preStartApplication=\"TRUE\""));
    // No applicationName is given, so the name "es" can only come from the file name. The KELO
    // element has no version, which makes the profile count as 3.1.
    store("enabledsaveworkload", "es",
          "<Profile><Consumer consumerId=\"/E\" preStartApplication=\"true\"/><KELO/>"
          "<ApplicationProfileGuid>g-es</ApplicationProfileGuid></Profile>");
    testing_util::LogCollector log("lum.configManager.LumConfigManager", log4cxx::Level::getDebug());
    // Succeeds even though two of the five files are not added; skipped files show up only as
    // warnings.
    ASSERT_EQ(0, config.init(profiles.c_str(), ""));
    EXPECT_EQ((std::vector<std::string>{"a1", "ds", "es"}), names(config.getApplicationMap()));
    EXPECT_TRUE(log.contains("WARN", "An application with the name: a1 already exists."));
    EXPECT_TRUE(log.contains("WARN", "Consumer id cannot be empty in the application profile."));
    // Built with formatMessage() so that the expected text follows the message catalogue.
    EXPECT_TRUE(log.contains("WARN", "ConfigManager::addApplication() " + std::string(vor::formatMessage(25031, "a1").c_str())));

    struct Expected {
        const char* name;
        const char* status;
        bool saveWorkload, preStart;
        const char* version;
        const char* guid;
    };
    // Save-workload follows from the status directory alone, as the profiles do not mention it.
    // For ds the expected pre-start flag is false although its profile says "TRUE".
    for (const Expected& e : {Expected{"a1", "enabled", false, false, "4.0", ""},
                              Expected{"ds", "disabledsaveworkload", true, false, "4.0", ""},
                              Expected{"es", "enabledsaveworkload", true, true, "3.1", "g-es"}}) {
        Ref<IApplication> app = application(e.name);
        ACE_CString text;
        app->getStatus(text);
        EXPECT_STREQ(e.status, text.c_str());
        EXPECT_EQ(e.saveWorkload, app->isSaveWorkload()) << e.name;
        EXPECT_EQ(e.preStart, app->isPreStartApplication()) << e.name;
        app->getProfileVersion(text);
        EXPECT_STREQ(e.version, text.c_str());
        app->getProfileGuid(text);
        EXPECT_STREQ(e.guid, text.c_str());
        EXPECT_FALSE(app->isCorrupted());
    }
    Ref<IHistoryConfig> history;
    application("a1")->getHistoryConfig(history);
    // The reference is followed right below, so the test stops here if it is empty.
    ASSERT_TRUE(history);
    // The DataHistory element has no name attribute; the name is supplied from the application.
    EXPECT_STREQ("a1", history->getApplicationName().c_str());
    EXPECT_STREQ("/h", history->getPath().c_str());
    // Two hours in the profile are 2 * 3600 = 7200 seconds here.
    EXPECT_EQ(7200.0, history->getLastingPeriod());
}

TEST_F(RegistryTest, LookUpsAndFilters) {
    // Chosen so that the filters differ: a and d share /A but not their status, b and c lie below
    // it, and ab has a consumer that merely starts with the same letters.
    for (const auto& [name, consumer, status] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"a", "/A", "enabled"},
             {"ab", "/AB", "enabledsaveworkload"},
             {"b", "/A/B", "disabledsaveworkload"},
             {"c", "/A/B/C", "disablednotsaveworkload"},
             {"d", "/A", "disabledsaveworkload"}})
        store(status, name, registryProfile(name, consumer));
    ASSERT_EQ(0, config.init(profiles.c_str(), ""));
    // "/A" takes the consumer itself and those below it but not /AB, while "/A/" takes only those
    // below. Several consumers, or several status words, give the union. A status word covers the
    // statuses that begin with it, so "disabled" finds both disabled kinds.
    struct Case {
        vor::TextList consumers;
        const char* status;
        std::vector<std::string> names;
    } cases[] = {
        {{"/A"}, "", {"a", "b", "c", "d"}},
        {{"/A/"}, "", {"b", "c"}},
        {{"/A/B", "/AB"}, "", {"ab", "b", "c"}},
        {{}, "disabled", {"b", "c", "d"}},
        {{}, "enabled", {"a", "ab"}},
        {{}, "enabled disabled", {"a", "ab", "b", "c", "d"}},
        {{""}, "", {}},
    };
    for (const Case& c : cases) {
        // A fresh map for each case, so no result can carry over from the one before.
        IConfig::ApplicationMap found;
        EXPECT_EQ(0, config.queryApplications("", c.consumers, c.status, found));
        EXPECT_EQ(c.names, names(found)) << c.status;
    }
    IConfig::ApplicationMap one;
    config.queryApplications("b", {}, "", one);
    EXPECT_EQ(std::vector<std::string>{"b"}, names(one));

    Ref<IApplication> found;
    config.getEnabledAppByConsumer("/A", found);
    ASSERT_TRUE(found);
    EXPECT_STREQ("a", found->consumerId() == "/A" ? "a" : "?");
    // /A/B belongs to b, which is disabled. The reference still holds the previous hit at this
    // point, so the check also shows that a failed search empties it.
    config.getEnabledAppByConsumer("/A/B", found);
    EXPECT_FALSE(found);
    // The same consumer is found once the status no longer matters.
    config.getAppByConsumer("/A/B", found);
    EXPECT_TRUE(found);
    ACE_CString profile;
    EXPECT_EQ(lum::APPLICATION_UNKNOWN, raisedBy([&] { config.getAppProfile("zz", profile); }).code);
    config.getAppProfile("a", profile);
    EXPECT_NE(std::string::npos, std::string(profile.c_str()).find("consumerId=\"/A\""));
}

TEST_F(RegistryTest, ConfigurationKeys) {
    ACE_CString text;
    // Starts at -1 so that the 0 expected below must have been written by get().
    int32_t number = -1;
    RaisedError missing = raisedBy([&] { config.get("K", text); });
    EXPECT_EQ(lum::CONFIG_KEY_MISSING, missing.code);
    EXPECT_EQ(std::vector<std::string>{"K"}, missing.arguments);
    testing_util::LogCollector log("lum.configManager.LumConfigManager", log4cxx::Level::getDebug());
    config.set("K", "x");
    // Setting a key to the value it already has logs nothing, hence a single debug line for the
    // two calls.
    config.set("K", "x");
    EXPECT_EQ(1u, log.messagesAt("DEBUG").size());
    // Text that is not a number reads as 0 and raises no error, unlike a missing key.
    config.get("K", number);
    EXPECT_EQ(0, number);
    // A number can be read back as text, so both kinds of access share one store.
    config.set("N", 42);
    config.get("N", text);
    EXPECT_STREQ("42", text.c_str());
}

TEST_F(RegistryTest, CleanedProfilesLeaveTheCleanupAreaAndNothingElse) {
    ASSERT_EQ(0, config.init(profiles.c_str(), ""));
    const std::string guid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // Puts a removed application straight into the clean-up area through the storage, without
    // registering it. The assertion inside leaves only this lambda, not the test.
    auto keep = [&](const std::string& name) {
        Ref<IApplication> removed(new Application());
        removed->setName(name.c_str());
        removed->setProfileGuid(guid.c_str());
        removed->setAppProfile(registryProfile(name, "/" + name).c_str());
        ASSERT_EQ(0, config.getStorage()->addAppProfileToCleanupDir(removed));
    };
    keep("x");
    keep("y");
    // A live profile with the same name as a pending one; it has to survive everything that
    // follows.
    store("enabled", "x", registryProfile("x", "/x"));
    VorMessageBlockVector list;
    ASSERT_EQ(0, config.getAppProfileCleanupList("default", list));
    ASSERT_EQ(2u, list.size());

    // Copies the terminating zero as well, so the text in the block can be read as a C string.
    auto block = [](const std::string& text) {
        ACE_Message_Block* b = new ACE_Message_Block(text.size() + 1);
        b->copy(text.c_str(), text.size() + 1);
        return b;
    };
    const std::string withGuid = "<ApplicationProfileGuid>" + guid + "</ApplicationProfileGuid>";
    VorMessageBlockVector cleaned;
    // An empty block is passed over: it adds no warning and does not stop the entries after it.
    cleaned.push_back(new ACE_Message_Block(static_cast<size_t>(0)));
    // Has a consumer id and a GUID but no application name, so no file name can be formed,
    // although a pending copy with this GUID exists.
    cleaned.push_back(block("<Profile><Consumer consumerId=\"/y\"/>" + withGuid + "</Profile>"));
    cleaned.push_back(block("<Profile><Consumer applicationName=\"../enabled/x\"/>" + withGuid + "</Profile>"));
    cleaned.push_back(block("<Profile><Consumer applicationName=\"x\"/><ApplicationProfileGuid>../../enabled/x"
                            "</ApplicationProfileGuid></Profile>"));
    // The one complete entry comes last, so its removal proves that the refused ones before it did
    // not end the loop.
    cleaned.push_back(block("<Profile><Consumer applicationName=\"y\"/>" + withGuid + "</Profile>"));
    // Attached only now, so the warnings counted below all come from markAppsCleaned().
    testing_util::LogCollector log("lum.configManager.LumConfigManager", log4cxx::Level::getDebug());
    // Returns 0 although three entries are refused; the log is the only sign of them.
    EXPECT_EQ(0, config.markAppsCleaned(cleaned));
    const std::string area = profiles + "/pendingCleanup/default/";
    EXPECT_FALSE(fileExists(area + "y." + guid + ".xml"));
    // Neither entry that mentions x gives a plain name and a plain GUID together, so its pending
    // copy stays.
    EXPECT_TRUE(fileExists(area + "x." + guid + ".xml"));
    EXPECT_TRUE(fileExists(profiles + "/enabled/x.xml"));
    // The nameless, the path-like name and the path-like GUID each logged.
    EXPECT_EQ(3u, log.messagesAt("WARN").size());
    EXPECT_TRUE(log.contains("DEBUG", "ConfigManager::markAppsCleaned:  enter"));
}

}  // namespace
