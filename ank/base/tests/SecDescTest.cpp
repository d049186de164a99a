// File descriptors as owner, group and three mode-derived entries; names
// from the account database.
#include "ank/base/tests/InChild.h"

#include "ank/base/accounts/secdesc.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class TempFile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/anksd.XXXXXX";
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = tmpl;
    }
    void TearDown() override { unlink(path_.c_str()); }
    std::string path_;
};

std::string userName() { return getpwuid(getuid())->pw_name; }
std::string groupName() {
    struct group* g = getgrgid(getgid());
    return g ? g->gr_name : "UNKNOWN!";
}

TEST_F(TempFile, NamesAndMasksFromMode) {
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);
    SecurityDescriptorNames* names = getQSSecurityDescriptor(nullptr, path_.c_str(), SD_OBJECT_FILE);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->owner, userName());
    EXPECT_EQ(names->group, groupName());
    ASSERT_EQ(names->aceCount, 3);
    const struct {
        std::string name;
        uint32_t mask;
    } expected[] = {{userName(), 0x3}, {groupName(), 0x1}, {"Everyone", 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(names->aces[i].name, expected[i].name) << i;
        EXPECT_EQ(names->aces[i].type, SD_ACE_ALLOWED) << i;
        EXPECT_EQ(names->aces[i].mask, expected[i].mask) << i;
    }
    freeQSSecurityDescriptor_(names);
}

TEST_F(TempFile, SetObjectChangesTheMode) {
    ASSERT_EQ(chmod(path_.c_str(), 0600), 0);
    SecurityDescriptor* sd = getObjectSD(path_.c_str(), SD_OBJECT_FILE, 0);
    ASSERT_NE(sd, nullptr);
    sd->dacl->aces[0].mask = SD_ACCESS_READ | SD_ACCESS_EXECUTE;
    sd->dacl->aces[1].mask = SD_ACCESS_READ | SD_ACCESS_WRITE;
    sd->dacl->aces[2].mask = SD_ACCESS_READ;
    EXPECT_EQ(setObjectSD_(path_.c_str(), SD_OBJECT_FILE, 0, sd), 1);
    struct stat info {};
    ASSERT_EQ(stat(path_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0564u);
    // Other kinds have no descriptor to set on Linux.
    EXPECT_EQ(setObjectSD_(path_.c_str(), SD_OBJECT_SERVICE, 0, sd), 0);
    freeSdAcl(sd);
    freeSD_(sd);
}

TEST(SecDesc, AclsKindsAndUnknownAccounts) {
    SecurityDescriptor* sd = initSD();
    ASSERT_NE(sd, nullptr);
    EXPECT_EQ(initSdAcl(sd, 1, nullptr, 0x1), 0);  // a grant needs an account
    ASSERT_EQ(initSdAcl(sd, 0, nullptr, 0), 1);
    SecurityDescriptorNames* names = describeSD_(sd);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->aceCount, 0);  // an empty DACL: nobody has access
    EXPECT_EQ(names->aces, nullptr);
    freeQSSecurityDescriptor_(names);

    // An owner id and an entry without a name in the account database.
    AccountSid ghost{SID_USER, 3999999u};
    ASSERT_EQ(initSdAcl(sd, 1, &ghost, 0x1), 1);
    sd->hasOwner = 1;
    sd->owner = 3999999u;
    names = describeSD_(sd);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names->owner, "UNKNOWN!");
    ASSERT_EQ(names->aceCount, 1);
    EXPECT_STREQ(names->aces[0].name, "UNKNOWN!");
    EXPECT_EQ(names->aces[0].mask, 0x1u);
    freeQSSecurityDescriptor_(names);

    ASSERT_EQ(freeSdAcl(sd), 1);
    names = describeSD_(sd);  // no DACL at all
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->aceCount, -1);
    EXPECT_EQ(names->aces, nullptr);
    freeQSSecurityDescriptor_(names);
    freeSD_(sd);

    ankbase_test::StderrToFile log("/tmp/anksd.log." + std::to_string(getpid()));
    EXPECT_EQ(getObjectSD("/", 5, 0), nullptr);
    EXPECT_EQ(getObjectSD("/", SD_OBJECT_KERNEL, 0), nullptr);
    std::string text = log.text();
    log.restore();
    unlink(("/tmp/anksd.log." + std::to_string(getpid())).c_str());
    EXPECT_NE(text.find("The second argument is incorrect."), std::string::npos) << text;
    EXPECT_NE(text.find("The 1st query for SD failed, error 50."), std::string::npos) << text;
}

TEST(SecDesc, BuiltInNames) {
    char name[40];
    ASSERT_NE(localAdminGroupName_(name), 0);
    EXPECT_STREQ(name, "root");
    char alias[64];
    uint32_t size = sizeof(alias);
    EXPECT_NE(lookupAliasFromRid(nullptr, 544, alias, &size), 0);
    EXPECT_STREQ(alias, "root");
    size = sizeof(alias);
    EXPECT_EQ(lookupAliasFromRid(nullptr, 545, alias, &size), 0);
    void* token = nullptr;
    EXPECT_EQ(getMyToken(&token), 1);
}

}  // namespace
