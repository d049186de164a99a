// users.xml and users.key as ankdefault_passwd writes them and the plug-in's
// look-up reads them. The writer runs as its own process.
#include "ank/kernel/modules/security/plugins/ankdefault/Primitives.h"
#include "ank/kernel/modules/security/plugins/ankdefault/UsersXml.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ankdefault;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int modeOf(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

class UsersXml : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ankdefault_users_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    // ankdefault_passwd with the password on its standard input; its status.
    int passwd(const std::string& user, const std::string& password, const char* environment = "") {
        const std::string command = "printf '%s\\n' '" + password + "' | " + std::string(environment) + " " +
                                    ANKDEFAULT_PASSWD + " '" + dir + "' \"" + user + "\"";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir;
};

}  // namespace

TEST_F(UsersXml, WriterMakesPrivateFilesAndTheLookUpFindsEachUserLiterally) {
    ASSERT_EQ(passwd("alice", "wonder land"), 0);
    ASSERT_EQ(passwd("o'brien", "pat"), 0);
    EXPECT_EQ(modeOf(usersFilePath(dir)), 0600);
    EXPECT_EQ(modeOf(usersKeyPath(dir)), 0600);
    const std::string key = readAll(usersKeyPath(dir));
    EXPECT_EQ(key.size(), 33u);
    EXPECT_EQ(key.back(), '\n');

    struct Case {
        std::string user;
        bool found;
        std::string password;
    } cases[] = {
        {"alice", true, "wonder land"}, {"o'brien", true, "pat"},       {"bob", false, ""},
        {"x' or '1'='1", false, ""},    {"ALICE", false, ""},           {"", false, ""},
    };
    for (const Case& c : cases) {
        std::string password;
        EXPECT_EQ(lookupPassword(dir, c.user, password), c.found) << c.user;
        EXPECT_EQ(password, c.password) << c.user;
    }
    EXPECT_EQ(readAll(usersFilePath(dir)).find("wonder"), std::string::npos);
}

TEST_F(UsersXml, StoredPasswordOpensWithTheLibraryUnderTheFilesKey) {
    ASSERT_EQ(passwd("alice", "first"), 0);
    ASSERT_EQ(passwd("alice", "second"), 0);
    const std::string text = readAll(usersFilePath(dir));
    EXPECT_EQ(text.find("<crv:User>alice</crv:User>"), text.rfind("<crv:User>alice</crv:User>"));
    const size_t start = text.find("<crv:Password>") + 14;
    const std::string sealed = base64DecodeText(text.substr(start, text.find('<', start) - start));
    ASSERT_EQ(sealed.size(), 32u);

    unsigned char key[KEY_BYTES];
    const std::string hex = readAll(usersKeyPath(dir));
    for (size_t i = 0; i < KEY_BYTES; ++i) key[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    unsigned char plain[16];
    int written = 0;
    EVP_DecryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key, reinterpret_cast<const unsigned char*>(sealed.data()));
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_DecryptUpdate(context, plain, &written, reinterpret_cast<const unsigned char*>(sealed.data()) + 16, 16);
    EVP_CIPHER_CTX_free(context);
    ASSERT_EQ(written, 16);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain), 6), "second");
    EXPECT_EQ(plain[15], 10);
}

TEST_F(UsersXml, KeyFileOpenToOthersOrNotAFileCountsAsNoKey) {
    ASSERT_EQ(passwd("alice", "pw"), 0);
    std::string password;
    ASSERT_TRUE(lookupPassword(dir, "alice", password));
    ASSERT_EQ(::chmod(usersKeyPath(dir).c_str(), 0644), 0);
    EXPECT_FALSE(lookupPassword(dir, "alice", password));
    // The writer refuses to go on with such a key rather than make another.
    EXPECT_NE(passwd("bob", "pw"), 0);
    ASSERT_EQ(::chmod(usersKeyPath(dir).c_str(), 0600), 0);
    EXPECT_TRUE(lookupPassword(dir, "alice", password));

    const std::string moved = dir + "/elsewhere.key";
    ASSERT_EQ(::rename(usersKeyPath(dir).c_str(), moved.c_str()), 0);
    ASSERT_EQ(::symlink(moved.c_str(), usersKeyPath(dir).c_str()), 0);
    EXPECT_FALSE(lookupPassword(dir, "alice", password));
}

TEST_F(UsersXml, WriterStoppedBeforeItsRenameLeavesTheOldFileWhole) {
    ASSERT_EQ(passwd("alice", "pw"), 0);
    const std::string before = readAll(usersFilePath(dir));
    EXPECT_EQ(passwd("bob", "other", "ANKDEFAULT_PASSWD_STOP_BEFORE_RENAME=1"), 3);
    EXPECT_EQ(readAll(usersFilePath(dir)), before);
    std::string password;
    EXPECT_TRUE(lookupPassword(dir, "alice", password));
    EXPECT_FALSE(lookupPassword(dir, "bob", password));
    // The next run clears its leftover and completes.
    EXPECT_EQ(passwd("bob", "other"), 0);
    EXPECT_TRUE(lookupPassword(dir, "bob", password));
}

TEST_F(UsersXml, WriterRefusesBadInput) {
    EXPECT_NE(passwd(std::string(65, 'u'), "pw"), 0);
    EXPECT_NE(passwd("", "pw"), 0);
    const std::string command = std::string("printf '' | ") + ANKDEFAULT_PASSWD + " '" + dir + "' alice";
    EXPECT_NE(std::system(command.c_str()), 0);
    std::ofstream(usersFilePath(dir)) << "<not users/>";
    ::chmod(usersFilePath(dir).c_str(), 0600);
    EXPECT_NE(passwd("alice", "pw"), 0);
    EXPECT_EQ(readAll(usersFilePath(dir)), "<not users/>");
}
