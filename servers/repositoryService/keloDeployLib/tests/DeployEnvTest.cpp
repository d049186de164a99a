// The environment, configuration-file and process functions of deployutils.
#include "testing/LogCollector.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "servers/repositoryService/keloDeployLib/deployutils.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace deployutils;
using testing_util::LogCollector;
using testing_util::ScopedEnv;
using testing_util::TempDir;
using testing_util::writeFile;

std::string deployEnvTestStr(const ACE_CString& text) { return std::string(text.c_str(), text.length()); }

// The variables named, each set or (null) unset for the object's life.
class Environment {
public:
    Environment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) held_.push_back(std::make_unique<ScopedEnv>(name, value));
    }

private:
    std::vector<std::unique_ptr<ScopedEnv>> held_;
};

TEST(DeployEnvironment, LocalTopFromTheEnvironment) {
    TempDir folder;
    const std::string top = folder.path();
    ::mkdir((top + "/kelo").c_str(), 0700);
    ::mkdir((top + "/kelo/conf").c_str(), 0700);
    const std::string conf = top + "/kelo/conf";
    const std::string missing = top + "/gone/kelo/conf";
    const struct {
        const char* what;
        const char* ankTop;
        const char* confDir;
        const char* binDir;
        std::string expected;
    } cases[] = {
        {"ANK_TOP as it is", top.c_str(), nullptr, nullptr, top},
        {"conf folder two levels below", nullptr, conf.c_str(), nullptr, top},
        {"an unexpanded ANK_TOP falls back", "$ANK_TOP", conf.c_str(), nullptr, top},
        {"binary folder when conf is unexpanded", nullptr, "${X}", conf.c_str(), top},
        {"a missing folder", nullptr, missing.c_str(), nullptr, ""},
        {"nothing set", nullptr, nullptr, nullptr, ""},
        {"a path too short to cut", nullptr, "/conf", nullptr, ""},
    };
    for (const auto& c : cases) {
        Environment env{{"ANK_TOP", c.ankTop}, {"ANK_LOCAL_CONFDIR", c.confDir}, {"ANK_BINDIR", c.binDir}};
        EXPECT_EQ(c.expected, deployEnvTestStr(getAnkLocalTop())) << c.what;
    }
}

TEST(DeployEnvironment, SettingTopAndHomeUsesCopiesInTheEnvironment) {
    TempDir folder;
    const std::string top = folder.path();
    ::mkdir((top + "/kelo").c_str(), 0700);
    ::mkdir((top + "/kelo/conf").c_str(), 0700);
    Environment env{{"ANK_TOP", nullptr}, {"ANK_LOCAL_CONFDIR", (top + "/kelo/conf").c_str()}, {"KELO_HOME", nullptr}};
    setAnkTop();
    setKeloHome();
    EXPECT_EQ(top, std::getenv("ANK_TOP"));
    EXPECT_EQ(top + "/kelo", std::getenv("KELO_HOME"));
    EXPECT_EQ(top + "/kelo", deployEnvTestStr(getRootDir()));
    EXPECT_EQ("", deployEnvTestStr(getAnkRootDir())) << "no wardo/bax folder";
    ::mkdir((top + "/wardo").c_str(), 0700);
    ::mkdir((top + "/wardo/bax").c_str(), 0700);
    EXPECT_EQ(top + "/wardo/bax", deployEnvTestStr(getAnkRootDir()));
}

TEST(DeployEnvironment, TemporaryFolder) {
    TempDir folder;
    {
        Environment env{{"TMPDIR", folder.path().c_str()}};
        EXPECT_EQ(folder.path() + "/", deployEnvTestStr(getTempDir()));
    }
    {
        // Neither TMPDIR nor /tmp's stand-in writable: KELO_HOME's deploy folder.
        Environment env{{"TMPDIR", (folder.path() + "/missing").c_str()}, {"KELO_HOME", folder.path().c_str()}};
        EXPECT_EQ("", deployEnvTestStr(getTempDir()));
        ::mkdir(folder.file("deploy").c_str(), 0700);
        EXPECT_EQ(folder.file("deploy"), deployEnvTestStr(getTempDir()));
    }
}

TEST(DeployEnvironment, ConfigurationFileValues) {
    TempDir folder;
    {
        Environment env{{"QRT_ENVDIR", folder.path().c_str()}};
        EXPECT_EQ(folder.file("qrt.conf"), deployEnvTestStr(getQrtConf()));
    }
    {
        Environment env{{"QRT_ENVDIR", nullptr}, {"ANK_TOP", folder.path().c_str()}};
        EXPECT_EQ("/etc/qrt.conf", deployEnvTestStr(getQrtConf()));
    }
    const struct {
        const char* what;
        const char* file;
        const char* expected;
    } cases[] = {
        {"comment, then quotes and blanks", "# QRT_LOGDIR=/wrong\n  QRT_LOGDIR  =  \"/var/qrt logs\"\n",
         "/var/qrt logs"},
        {"the first line with the key has no =", "echo QRT_LOGDIR\nQRT_LOGDIR=/logs\n", ""},
        {"nothing after =", "QRT_LOGDIR =   \n", ""},
        {"the key inside a line", "export QRT_LOGDIR=/x\n", "/x"},
        {"no line with the key", "OTHER=1\n", ""},
    };
    Environment env{{"QRT_ENVDIR", folder.path().c_str()}};
    for (const auto& c : cases) {
        writeFile(folder.file("qrt.conf"), c.file);
        EXPECT_EQ(c.expected, deployEnvTestStr(getQrtEnvValue("QRT_LOGDIR"))) << c.what;
    }
    writeFile(folder.file("qrt.conf"), "QRT_LOGDIR=/from/file\n");
    Environment logDir{{"QRT_LOGDIR", "/from/env"}};
    EXPECT_EQ("/from/file", deployEnvTestStr(getEnvValue("QRT_LOGDIR")));
    ::unlink(folder.file("qrt.conf").c_str());
    EXPECT_EQ("/from/env", deployEnvTestStr(getEnvValue("QRT_LOGDIR")));
}

TEST(DeployEnvironment, ReferencesAreReplaced) {
    Environment env{{"DPL_A", "alpha"}, {"DPL_B", "beta"}, {"DPL_NONE", nullptr}, {"DPL_SELF", "x${DPL_SELF}"}};
    const struct {
        const char* input;
        const char* expected;
        bool logged;
    } cases[] = {
        {"${DPL_A}/bin:${DPL_B}", "alpha/bin:beta", true},
        {"[${DPL_NONE}]", "[]", true},
        {"plain text", "plain text", false},
        {"} before ${DPL_A}", "} before ${DPL_A}", false},
        {"${DPL_SELF}", "${DPL_SELF}", true},
    };
    for (const auto& c : cases) {
        LogCollector log("CLI.dpl.deployutils", log4cxx::Level::getDebug());
        EXPECT_EQ(c.expected, deployEnvTestStr(replaceEnvStrings(c.input))) << c.input;
        EXPECT_EQ(c.logged, !log.messagesAt("DEBUG").empty()) << c.input;
    }
}

// Reads one process id from the pipe.
pid_t readPid(int fd) {
    pid_t pid = 0;
    return ::read(fd, &pid, sizeof pid) == sizeof pid ? pid : -1;
}

// Running, and not a zombie.
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const size_t close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] != 'Z';
}

TEST(DeployProcesses, KillChildProcessesEndsTheDescendantsOnly) {
    EXPECT_EQ(0, killChildProcesses(-1));
    int ids[2];
    ASSERT_EQ(0, ::pipe(ids));
    // The command: its child, and that child's child, report their ids.
    const pid_t command = ::fork();
    ASSERT_GE(command, 0);
    if (command == 0) {
        if (::fork() == 0) {
            if (::fork() == 0) {
                const pid_t self = ::getpid();
                (void)!::write(ids[1], &self, sizeof self);
                for (;;) ::pause();
            }
            const pid_t self = ::getpid();
            (void)!::write(ids[1], &self, sizeof self);
            for (;;) ::pause();
        }
        for (;;) ::pause();
    }
    ::close(ids[1]);
    const pid_t first = readPid(ids[0]);
    const pid_t second = readPid(ids[0]);
    ::close(ids[0]);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);

    EXPECT_EQ(0, killChildProcesses(command));
    for (int i = 0; i < 500 && (alive(first) || alive(second)); ++i) ::usleep(10000);
    EXPECT_FALSE(alive(first));
    EXPECT_FALSE(alive(second));
    EXPECT_TRUE(alive(command));
    ::kill(command, SIGKILL);
    ::waitpid(command, nullptr, 0);
}

TEST(DeployProcesses, AppendAppLogLogsTheFileAndRemovesIt) {
    TempDir folder;
    EXPECT_EQ(0, appendAppLog(folder.file("missing.log").c_str()));
    writeFile(folder.file("install.log"), "step 1\nstep 2\n");
    LogCollector log("CLI.dpl.deployutils", log4cxx::Level::getDebug());
    EXPECT_EQ(0, appendAppLog(folder.file("install.log").c_str()));
    EXPECT_FALSE(testing_util::fileExists(folder.file("install.log")));
    EXPECT_EQ((std::vector<std::string>{"deployutils::outputFileToLog(): step 1", "deployutils::outputFileToLog(): step 2"}),
              log.messagesAt("DEBUG"));
    // A log that cannot be read whole is kept, not removed as if logged.
    ASSERT_EQ(0, ::mkdir(folder.file("unreadable.log").c_str(), 0700));
    EXPECT_EQ(-1, appendAppLog(folder.file("unreadable.log").c_str()));
    EXPECT_TRUE(testing_util::fileExists(folder.file("unreadable.log")));
}

}  // namespace
