// Application packages through the deployment interface of a real bax:
// upload, list, fetch and removal in the shared area, the owner rule, the
// name rules, the log-on rule and the version exchange.
#include "interfaces/repository/AppDplList.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "servers/repositoryService/bax/tests/DeploymentStack.h"
#include "platform/guard/GuardChecks.h"
#include "common/wire/VorVersion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

using namespace bax_test;

bool exists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// The lines of an index, the time-added field replaced by "<t>".
std::vector<std::string> indexLines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = readFile(path);
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find("\r\n", start);
        std::vector<std::string> fields;
        const std::string line = text.substr(start, end - start);
        size_t from = 0;
        for (size_t bar; (bar = line.find('|', from)) != std::string::npos; from = bar + 1)
            fields.push_back(line.substr(from, bar - from));
        fields.push_back(line.substr(from));
        if (fields.size() > 3) fields[3] = "<t>";
        std::string joined;
        for (size_t i = 0; i < fields.size(); ++i) joined += (i ? "|" : "") + fields[i];
        lines.push_back(joined);
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return lines;
}

// "name/type consumer owner file size" of every entry.
std::vector<std::string> entriesOf(const AppDplList* list) {
    std::vector<std::string> out;
    for (int32_t i = 0; list && i < list->getCount(); ++i) {
        const AppDplEntry* e = list->getEntry(i);
        out.push_back(std::string(e->packageName.c_str()) + "/" + e->packageType.c_str() + " " +
                      e->consumerId.c_str() + " " + e->owner.c_str() + " " + e->fileName.c_str() + " " +
                      std::to_string(e->size));
    }
    return out;
}

class DeploymentPackageTest : public DeploymentStackTest {
protected:
    std::string area = store + "/.global";
};

TEST_F(DeploymentPackageTest, PackagesAreStoredListedFetchedAndRemovedInTheSharedArea) {
    DeployPtr alice = loggedOn("alice", "/A");
    const std::string first = "x86-part-one|", second = "x86-part-two";
    ASSERT_EQ(0, alice->addPackage("calc", "x86", "calc.tgz", first, 0));
    EXPECT_TRUE(exists(area + "/calc.type_x86/.calc.tgz.tmp"));
    EXPECT_FALSE(exists(area + "/.index")) << "nothing indexed before the last chunk";
    ASSERT_EQ(0, alice->addPackage("calc", "x86", "calc.tgz", second, 1));
    EXPECT_EQ(first + second, readFile(area + "/calc.type_x86/calc.tgz"));
    EXPECT_FALSE(exists(area + "/calc.type_x86/.calc.tgz.tmp"));
    EXPECT_EQ(std::vector<std::string>{"calc.type_x86|1|calc.tgz|<t>|alice|0|25|0"}, indexLines(area + "/.index"));
    EXPECT_TRUE(audited(text(85026, {"alice", "calc.type_x86", "BAXDEPLOY"}))) << auditText();
    ASSERT_EQ(0, upload(*alice, "calc", "", "plain.tgz", "plain"));
    ASSERT_EQ(0, upload(*alice, "gone", "", "g.tgz", "g"));
    ASSERT_EQ(0, alice->removePackage("gone", ""));
    EXPECT_FALSE(exists(area + "/gone"));

    // Every live package, each with the caller's consumer id.
    DeployPtr bob = loggedOn("bob", "/B");
    std::unique_ptr<AppDplList> list;
    ASSERT_EQ(0, bob->getPackageList(list));
    EXPECT_EQ((std::vector<std::string>{"calc/x86 /B alice calc.tgz 25", "calc/ /B alice plain.tgz 5"}),
              entriesOf(list.get()));

    const struct {
        const char* name;
        const char* type;
        int32_t code;
        const char* reported;
        const char* file;
        const char* data;
    } fetches[] = {
        {"calc", "x86", 0, "calc.type_x86", "calc.tgz", "x86-part-one|x86-part-two"},
        {"calc", "", 0, "calc", "plain.tgz", "plain"},
        {"calc", "sparc", 0, "calc", "plain.tgz", "plain"},
        {"gone", "", bax::MODULE_FILE_MISSING, "", "", ""},
    };
    for (const auto& f : fetches) {
        std::string reported, file, data;
        EXPECT_EQ(f.code, bob->getPackage(f.name, f.type, reported, file, data)) << f.name << "/" << f.type;
        EXPECT_EQ(f.reported, reported) << f.name << "/" << f.type;
        EXPECT_EQ(f.file, file) << f.name << "/" << f.type;
        EXPECT_EQ(f.data, data) << f.name << "/" << f.type;
    }

    // A removed package's version goes on at the next upload.
    ASSERT_EQ(0, alice->removePackage("calc", "x86"));
    ASSERT_EQ(0, upload(*alice, "calc", "x86", "calc2.tgz", "v2"));
    EXPECT_EQ((std::vector<std::string>{"calc|1|plain.tgz|<t>|alice|0|5|0", "gone|1|g.tgz|<t>|alice|1|1|0",
                                        "calc.type_x86|2|calc2.tgz|<t>|alice|0|2|0"}),
              indexLines(area + "/.index"));

    // The folder deleted by hand: the entry is marked all the same.
    ::unlink((area + "/calc/plain.tgz").c_str());
    ::rmdir((area + "/calc").c_str());
    EXPECT_EQ(bax::PACKAGE_NOT_FOUND, alice->removePackage("calc", ""));
    EXPECT_EQ("calc|1|plain.tgz|<t>|alice|1|5|0", indexLines(area + "/.index").back());
    EXPECT_EQ(bax::PACKAGE_NOT_FOUND, alice->removePackage("calc", "")) << "no live entry";
    EXPECT_TRUE(audited(text(85029, {"alice", "calc", text(85062, {"calc", ""})}))) << auditText();
}

// The area is shared: a live package is replaced or removed only by its
// owner or by a stronger role than the request needs.
TEST_F(DeploymentPackageTest, OnlyTheOwnerReplacesOrRemovesALivePackage) {
    DeployPtr alice = loggedOn("alice", "/A");
    DeployPtr bob = loggedOn("bob", "/B");
    ASSERT_EQ(0, upload(*alice, "calc", "x86", "calc.tgz", "alice's"));
    EXPECT_EQ(bax::NO_PERMISSION, upload(*bob, "calc", "x86", "calc.tgz", "bob's"));
    EXPECT_EQ(bax::NO_PERMISSION, bob->removePackage("calc", "x86"));
    EXPECT_EQ("alice's", readFile(area + "/calc.type_x86/calc.tgz"));
    EXPECT_FALSE(exists(area + "/calc.type_x86/.calc.tgz.tmp"));
    EXPECT_TRUE(audited(text(85029, {"bob", "calc", text(85030)}))) << auditText();
    // Another type is another package: bob owns that one.
    EXPECT_EQ(0, upload(*bob, "calc", "arm", "calc.tgz", "bob's"));
    EXPECT_EQ(0, upload(*alice, "calc", "x86", "calc.tgz", "alice's 2"));
    DeployPtr admin = loggedOn("admin", "");
    EXPECT_EQ(0, admin->removePackage("calc", "arm"));
    EXPECT_EQ(0, alice->removePackage("calc", "x86"));
    // Once removed, anyone with the role may store the name again.
    EXPECT_EQ(0, upload(*bob, "calc", "x86", "calc.tgz", "bob's"));
}

TEST_F(DeploymentPackageTest, NamesThatWouldLeaveThePackageAreaAreRefusedBeforeAnythingIsTouched) {
    DeployPtr admin = loggedOn("admin", "");
    ASSERT_EQ(0, upload(*admin, "keep", "", "k.tgz", "kept"));
    const std::string index = readFile(area + "/.index");
    const struct {
        const char* name;
        const char* type;
        const char* file;
    } cases[] = {
        {"", "", "f.tgz"},       {".", "", "f.tgz"},         {"..", "", "f.tgz"},  {"a/b", "", "f.tgz"},
        {"x.type_y", "", "f.tgz"}, {"calc", "../z", "f.tgz"}, {"calc", "a.type_b", "f.tgz"},
        {"calc", "", "../f.tgz"}, {"calc", "", ""},
    };
    for (const auto& c : cases) {
        const std::string label = std::string("'") + c.name + "' '" + c.type + "' '" + c.file + "'";
        EXPECT_EQ(bax::NAME_REFUSED, upload(*admin, c.name, c.type, c.file, "x")) << label;
        // The name or the type is the refused part; removal and fetch name no file.
        if (c.file[0] != 'f') continue;
        EXPECT_EQ(bax::NAME_REFUSED, admin->removePackage(c.name, c.type)) << label;
        std::string reported, file, data;
        EXPECT_EQ(bax::NAME_REFUSED, admin->getPackage(c.name, c.type, reported, file, data)) << label;
    }
    EXPECT_EQ(index, readFile(area + "/.index"));
    EXPECT_EQ("kept", readFile(area + "/keep/k.tgz"));
    EXPECT_FALSE(exists(store + "/z"));
    EXPECT_FALSE(exists(store + "/.f.tgz.tmp"));
}

TEST_F(DeploymentPackageTest, OnlyTheLogOnAndTheVersionExchangeWorkBeforeALogOn) {
    DeployPtr anonymous = connected();
    EXPECT_EQ(bax::LOGON_REFUSED, upload(*anonymous, "calc", "", "c.tgz", "x"));
    EXPECT_EQ(bax::LOGON_REFUSED, anonymous->setPackageStatus("calc", "hosta", 5));
    std::unique_ptr<AppDplList> list;
    EXPECT_EQ(bax::LOGON_REFUSED, anonymous->getPackageList(list));
    EXPECT_FALSE(exists(area + "/calc"));
    int32_t major = 0, flag = 0;
    EXPECT_EQ(0, anonymous->getBAXVersion(VorVersion(9, 9, 9, "x"), major, flag));
    EXPECT_EQ(1, flag);
    EXPECT_NE(9, major) << "the orchestration layer's version, not the caller's";

    // A refused log-on leaves the connection anonymous.
    std::string token;
    ASSERT_EQ(0, guard::makeToken("alice", "pw-alice", token));
    EXPECT_EQ(bax::LOGON_REFUSED, anonymous->logon(token + "x", "/A"));
    EXPECT_EQ(bax::LOGON_REFUSED, upload(*anonymous, "calc", "", "c.tgz", "x"));
    EXPECT_EQ(0, anonymous->logon(token, "/A"));
    EXPECT_EQ(0, upload(*anonymous, "calc", "", "c.tgz", "x"));
    EXPECT_TRUE(audited(text(85027, {"-", "calc", text(85025)}))) << auditText();
}

}  // namespace
