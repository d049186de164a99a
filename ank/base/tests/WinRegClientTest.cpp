// Registry values over a temporary registry root, network-path answers,
// executable paths and pipe requests against a real pipe server in a child.
#include "ank/base/tests/InChild.h"

#include "platform/npipe/npipe.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/sys/winreg_client.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

class RegistryRoot : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ankreg.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("KELO_SYSCONF", dir_.c_str(), 1);
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        unsetenv("KELO_SYSCONF");
    }
    std::string dir_;
};

const char kKey[] = "SOFTWARE\\Corvane\\Qrt";

TEST_F(RegistryRoot, SetQueryTooSmallAndDelete) {
    const char text[] = "hello";
    ASSERT_EQ(qrtSetKeyValue(HKEY_LOCAL_MACHINE, kKey, "V", 1, REG_SZ,
                             reinterpret_cast<const uint8_t*>(text), sizeof(text)),
              0);
    char buffer[16] = "untouched";
    uint32_t size = sizeof(buffer);
    uint32_t type = 0;
    ASSERT_EQ(queryRegKeyValue(HKEY_LOCAL_MACHINE, kKey, "V", &type,
                               reinterpret_cast<uint8_t*>(buffer), &size),
              0);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(buffer, "hello");

    char small[3] = {'a', 'b', 'c'};
    size = sizeof(small);
    EXPECT_EQ(queryRegKeyValue(HKEY_LOCAL_MACHINE, kKey, "V", &type,
                               reinterpret_cast<uint8_t*>(small), &size),
              234);
    EXPECT_EQ(std::string(small, 3), "abc");

    // A NULL value name only tests that the key opens.
    EXPECT_EQ(queryRegKeyValue(HKEY_LOCAL_MACHINE, kKey, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(queryRegKeyValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", nullptr, nullptr, nullptr,
                               nullptr),
              2);

    ASSERT_EQ(qrtSetKeyValue(HKEY_LOCAL_MACHINE, kKey, "V", 0, REG_SZ, nullptr, 0), 0);
    size = sizeof(buffer);
    EXPECT_EQ(queryRegKeyValue(HKEY_LOCAL_MACHINE, kKey, "V", &type,
                               reinterpret_cast<uint8_t*>(buffer), &size),
              2);
    EXPECT_EQ(qrtSetKeyValue(HKEY_LOCAL_MACHINE, kKey, "V", 0, REG_SZ, nullptr, 0), 2);
}

void setUseLocalNt(const char* key, const char* value) {
    ASSERT_EQ(qrtSetKeyValue(HKEY_LOCAL_MACHINE, key, "QRT_USE_LOCAL_NT", 1, REG_SZ,
                             reinterpret_cast<const uint8_t*>(value), std::strlen(value) + 1),
              0);
}

TEST_F(RegistryRoot, UseLocalNtAccountsReadsTheClusterKey) {
    ankbase_test::runInChild([] {
        EXPECT_EQ(useLocalNtAccounts_(), 0);  // no value at all
        setUseLocalNt(kKey, "yes");
        qrtParams[ANK_CLUSTER_ID_].paramValue = nullptr;
        qrtParams[QRT_CLUSTER_ID_].paramValue = nullptr;
        EXPECT_EQ(useLocalNtAccounts_(), 1);
        setUseLocalNt(kKey, "No");
        EXPECT_EQ(useLocalNtAccounts_(), 0);

        // With a cluster id only the cluster's sub-key counts.
        qrtParams[ANK_CLUSTER_ID_].paramValue = strdup("c1");
        EXPECT_EQ(useLocalNtAccounts_(), 0);
        setUseLocalNt("SOFTWARE\\Corvane\\Qrt\\c1", "Y");
        EXPECT_EQ(useLocalNtAccounts_(), 1);
        EXPECT_STREQ(qrtParams[QRT_CLUSTER_ID_].paramValue, "c1");
    });
}

TEST(NetworkPaths, UncPathsCannotBeRedirected) {
    struct Case {
        const char* path;
        int result;
    } cases[] = {{"C:\\x", 1}, {"\\\\srv", 1}, {"\\\\srv\\share\\dir", 50}};
    EXPECT_EQ(getNetUseConnection(nullptr), 1);
    for (const Case& c : cases) {
        char path[64];
        std::strcpy(path, c.path);
        EXPECT_EQ(getNetUseConnection(path), c.result) << c.path;
        EXPECT_STREQ(path, c.path);
    }
    EXPECT_EQ(cancelNetUseConnection(nullptr), 1);
    EXPECT_EQ(cancelNetUseConnection("  Z:\\dir"), 50);
    EXPECT_EQ(cancelNetUseConnection("\\\\srv\\share"), 0);

    char path[] = "/a/b";
    EXPECT_EQ(getUniversalPath_(path), path);
    EXPECT_STREQ(path, "/a/b");
    char cwd[1024];
    char expected[1024];
    ASSERT_NE(getcwd(expected, sizeof(expected)), nullptr);
    EXPECT_STREQ(getUniversalCwd_(cwd), expected);
}

TEST(BinaryPaths, OfAChildStartedFromAKnownProgram) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    char expected[1024];
    ASSERT_NE(realpath("/bin/sleep", expected), nullptr);
    // Wait until the child runs the program (exec has replaced the image).
    char path[1024] = "";
    for (int i = 0; i < 2000; ++i) {
        if (getBinaryPathByPid(child, path) && std::strcmp(path, expected) == 0) break;
        usleep(5000);
    }
    EXPECT_STREQ(path, expected);
    char name[1024] = "";
    EXPECT_EQ(getBinaryNameByPid_(child, name), 1);
    EXPECT_STREQ(name, "sleep");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(getBinaryPathByPid(child, path), 0);
    EXPECT_EQ(getBinaryNameByPid_(child, name), 0);
}

// A pipe server in a child: serves one client on pipeName, writes the
// request it read to `requests`, and answers `reply` (none: closes).
class PipeServer {
public:
    PipeServer(const std::string& pipeName, const char* reply) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(requests_) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(requests_[0]);
            int server = npipeCreate_(pipeName.c_str());
            char ok = server >= 0 ? 'y' : 'n';
            if (write(ready[1], &ok, 1) != 1 || server < 0) _exit(1);
            pollfd wait{server, POLLIN, 0};
            poll(&wait, 1, 60000);
            int client = npipeAccept_(server);
            if (client < 0) _exit(1);
            char request[2048];
            ssize_t n = recv(client, request, sizeof(request), 0);
            if (n > 0 && write(requests_[1], request, n) != n) _exit(1);
            if (reply) send(client, reply, std::strlen(reply) + 1, MSG_NOSIGNAL);
            close(client);
            _exit(0);
        }
        close(ready[1]);
        close(requests_[1]);
        char ok = 0;
        started_ = read(ready[0], &ok, 1) == 1 && ok == 'y';
        close(ready[0]);
    }
    ~PipeServer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(requests_[0]);
    }
    bool started() const { return started_; }
    std::string request() {
        std::string all;
        char buffer[2048];
        ssize_t n;
        while ((n = read(requests_[0], buffer, sizeof(buffer))) > 0) all.append(buffer, n);
        return all;
    }

private:
    pid_t pid_ = -1;
    int requests_[2] = {-1, -1};
    bool started_ = false;
};

std::string uniqueService() { return "svc " + std::to_string(getpid()); }

TEST(PipeRequest, RepliesAndFailures) {
    struct Case {
        const char* reply;  // null: the server closes without a reply
        int result;
    } cases[] = {{"4 8", 0}, {"4 5", 5}, {"3 8", 11}, {"x", 11}, {nullptr, 10}};
    const std::string service = uniqueService();
    const std::string pipeName = "svc_" + std::to_string(getpid()) + ".srvnpp";
    for (const Case& c : cases) {
        PipeServer server(pipeName, c.reply);
        ASSERT_TRUE(server.started());
        char reply[1024] = "";
        EXPECT_EQ(pipeRequest_(nullptr, service.c_str(), 1, "hello", reply), c.result)
            << (c.reply ? c.reply : "(none)");
        EXPECT_EQ(server.request(), std::string("1 hello", 8));  // with its NUL
        if (c.reply) {
            EXPECT_STREQ(reply, c.reply);
        }
    }
}

TEST(PipeRequest, PathsHostsAndLimits) {
    const std::string service = uniqueService();
    const std::string base = "svc_" + std::to_string(getpid());
    {
        PipeServer server(base + ".passwdnpp", "4 8");
        ASSERT_TRUE(server.started());
        EXPECT_EQ(pipeRequest_(".", service.c_str(), 30, "p", nullptr), 0);
    }
    {
        char host[256] = {0};
        ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
        PipeServer server(base + ".passwdnpp", "4 8");
        ASSERT_TRUE(server.started());
        EXPECT_EQ(pipeRequest_(host, service.c_str(), 3, "p", nullptr), 0);
    }
    // No server, another host, a request too long (no connection is made:
    // the waiting server still holds its only client slot afterwards).
    EXPECT_EQ(pipeRequest_(nullptr, service.c_str(), 1, "r", nullptr), 9);
    PipeServer server(base + ".srvnpp", "4 8");
    ASSERT_TRUE(server.started());
    EXPECT_EQ(pipeRequest_("other-host.invalid", service.c_str(), 1, "r", nullptr), 9);
    EXPECT_EQ(pipeRequest_(nullptr, service.c_str(), 1, std::string(1021, 'a').c_str(), nullptr), 12);
    EXPECT_EQ(pipeRequest_(nullptr, service.c_str(), 1, std::string(1020, 'a').c_str(), nullptr), 0);
    EXPECT_EQ(server.request().size(), 1020u + 3u);
}

}  // namespace
