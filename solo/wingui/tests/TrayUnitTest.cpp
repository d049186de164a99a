// The panel's host rules: the same-host rule and the host list's rows.
#include "solo/wingui/trayicon/TrayHostNames.h"
#include "solo/wingui/trayicon/HostLogin.h"
#include "solo/wingui/trayicon/HostRows.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>

#include "testing/Eventually.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"

using namespace kelotray;

TEST(SameHostRule, NamesAndAddressesDecide)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
        int lookUps;
    };
    // "host.a" and "host.b" resolve to one address, "other.c" to another.
    const Case cases[] = {
        {"host", "HOST.example", true, 0},  {"host", "host", true, 0},     {"a", "b", false, 0},
        {"hostx", "host", false, 0},        {"host.a", "host.b", true, 2}, {"host.a", "other.c", false, 2},
        {"host.a", "unknown.d", false, 2},
    };
    for (const Case& c : cases) {
        int lookUps = 0;
        Resolver resolver = [&lookUps](const std::string& name, uint32_t* address) {
            ++lookUps;
            if (name == "host.a" || name == "host.b")
                *address = 0x0a000001;
            else if (name == "other.c")
                *address = 0x0a000002;
            else
                return false;
            return true;
        };
        EXPECT_EQ(isSameHost(c.a, c.b, resolver), c.same) << c.a << " " << c.b;
        EXPECT_EQ(lookUps, c.lookUps) << c.a << " " << c.b;
    }
}

TEST(SameHostRule, EntriesSplitAtTheFirstComma)
{
    EXPECT_EQ(splitEntry("h1,Linux64").name, "h1");
    EXPECT_EQ(splitEntry("h1,Linux64").type, "Linux64");
    EXPECT_EQ(splitEntry("h1,a,b").type, "a,b");
    EXPECT_EQ(splitEntry("h1").type, "");
    EXPECT_EQ(resolveOwnHostName({{"other", ""}, {"ME.example", "Linux64"}}, "me"), "ME.example");
    EXPECT_EQ(resolveOwnHostName({{"other", ""}}, "me"), "me");
}

TEST(HostRowsRules, RowsFollowTheSameHostRuleButSyncComparesExactly)
{
    HostRows rows([](const std::string& a, const std::string& b) { return isSameHost(a, b); });
    rows.addOrUpdate("alpha.example", "Linux64", "stopped");
    rows.addOrUpdate("beta", "Linux64", "stopped");
    rows.addOrUpdate("alpha", "", "running");  // the short name updates the long row
    ASSERT_EQ(rows.rows().size(), 2u);
    EXPECT_EQ(rows.rows()[0].status, "running");
    EXPECT_EQ(rows.rows()[0].type, "Linux64");
    EXPECT_EQ(rows.update("gamma", "", "x"), -1);

    rows.addOrUpdate("beta", "", "a status much longer than twelve");
    EXPECT_EQ(rows.statusWidth(), 32);
    std::vector<std::string> listed{"alpha", "beta"};
    rows.sync(&listed);  // "alpha.example" is not "alpha"
    ASSERT_EQ(rows.rows().size(), 1u);
    EXPECT_EQ(rows.rows()[0].name, "beta");
    EXPECT_EQ(rows.statusWidth(), 12);

    rows.select({"beta"});
    EXPECT_TRUE(rows.isSelected("beta"));
    EXPECT_FALSE(rows.isSelected("alpha"));
    rows.sync(nullptr);
    EXPECT_TRUE(rows.rows().empty());
}

namespace {

// A share connector that records its attempts and answers from a table of
// "share user" pairs; a dialog fake that answers from a queue of form fills.
struct LoginBench {
    std::vector<std::string> attempts;
    std::map<std::string, uint32_t> answers;  // "share user" -> result; missing: 1326
    std::vector<LoginForm> shown;
    std::vector<std::function<bool(LoginForm&)>> replies;
    HostLogin login{[this](const std::string& share, const std::string& user, const std::string&) {
                        attempts.push_back(share + " " + user);
                        auto found = answers.find(share + " " + user);
                        return found == answers.end() ? 1326u : found->second;
                    },
                    [this](LoginForm& form) {
                        shown.push_back(form);
                        auto reply = replies.at(shown.size() - 1);
                        return reply(form);
                    },
                    [](int id, bool withVersion) { return "t" + std::to_string(id) + (withVersion ? "v" : "") + " "; },
                    [](uint32_t code) { return "e" + std::to_string(code); }};
};

std::function<bool(LoginForm&)> typed(const std::string& user, const std::string& password, bool remember)
{
    return [=](LoginForm& form) {
        form.user = user;
        form.password = password;
        form.remember = remember;
        return true;
    };
}
std::function<bool(LoginForm&)> cancelled() { return [](LoginForm&) { return false; }; }

}  // namespace

TEST(HostLoginLoop, CancelWrongAccountAndEmptyUser)
{
    LoginBench bench;
    bench.answers["\\\\h1\\admin$ good"] = 0;
    bench.replies = {typed("", "x", false), typed("bad", "x", false), typed("good", "pw", false)};
    EXPECT_TRUE(bench.login.loginToHost("h1"));
    ASSERT_EQ(bench.shown.size(), 3u);
    EXPECT_EQ(bench.shown[0].title, "t74018v ");
    EXPECT_EQ(bench.shown[0].prompt, "t74019v h1");
    EXPECT_EQ(bench.shown[1].prompt, "t74023 h1");  // empty user: no attempt
    EXPECT_EQ(bench.shown[2].prompt, "e1326 t74023 h1");
    EXPECT_EQ(bench.shown[2].user, "bad");
    for (const LoginForm& form : bench.shown)
        EXPECT_EQ(form.password, "");  // never shown again
    EXPECT_EQ(bench.attempts, (std::vector<std::string>{"\\\\h1\\admin$ bad", "\\\\h1\\admin$ good"}));

    LoginBench other;
    other.replies = {cancelled()};
    EXPECT_FALSE(other.login.loginToHost("h1"));
    EXPECT_TRUE(other.attempts.empty());
}

TEST(HostLoginLoop, RememberedAccountAndTheSecondShare)
{
    LoginBench bench;
    bench.answers["\\\\h1\\admin$ u"] = 1200;  // no admin share: c$ with the same account
    bench.answers["\\\\h1\\c$ u"] = 0;
    bench.answers["\\\\h2\\admin$ u"] = 0;
    bench.replies = {typed("u", "p", true)};
    EXPECT_TRUE(bench.login.loginToHost("h1"));
    EXPECT_EQ(bench.login.lastShare(), "\\\\h1\\c$");
    EXPECT_TRUE(bench.login.loginToHost("h2"));  // remembered: no dialog
    EXPECT_EQ(bench.shown.size(), 1u);
    EXPECT_EQ(bench.attempts,
              (std::vector<std::string>{"\\\\h1\\admin$ u", "\\\\h1\\c$ u", "\\\\h2\\admin$ u"}));
}

TEST(HostLoginLoop, TheHostsCachedAccountIsTriedFirst)
{
    LoginBench bench;
    bench.answers["\\\\h1\\admin$ first"] = 0;
    bench.answers["\\\\h2\\admin$ second"] = 0;
    bench.replies = {typed("first", "p1", false), typed("second", "p2", false)};
    EXPECT_TRUE(bench.login.loginToHost("h1"));
    EXPECT_TRUE(bench.login.loginToHost("h2"));
    bench.attempts.clear();
    EXPECT_TRUE(bench.login.loginToHost("h1"));  // h1's own pair, though "second" was typed last
    EXPECT_EQ(bench.attempts, (std::vector<std::string>{"\\\\h1\\admin$ first"}));
    EXPECT_EQ(bench.shown.size(), 2u);
}

namespace kelotray {
uint32_t connectShare(const std::string& share, const std::string& user, const std::string& password);
bool runLoginDialog(LoginForm& form);
}  // namespace kelotray

TEST(HostLoginLoop, ThisSystemHasNoShareLogIn)
{
    EXPECT_EQ(connectShare("\\\\h\\admin$", "u", "p"), 1200u);
    EXPECT_EQ(connectShare("\\\\h\\c$", "u", "p"), 50u);
}

TEST(HostLoginLoop, DialogTakesTheAccountAndNeverWritesThePassword)
{
    testing_util::TempDir ui;
    testing_util::ScopedEnv uiEnv("PLAT_UI_DIR", ui.path().c_str());
    const std::string statePath = ui.file("Log in.state");
    for (const bool ok : {true, false}) {
        LoginForm form;
        form.title = "Log in";
        form.user = "before";
        form.password = "old";
        bool answer = !ok;
        std::string seen;
        std::thread dialog([&] { answer = runLoginDialog(form); });
        ASSERT_TRUE(testing_util::eventually([&] { return testing_util::fileExists(statePath); }, 60000));
        seen = testing_util::readFile(statePath);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, ui.file("Log in.sock").c_str(), sizeof(address.sun_path) - 1);
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        std::string line = ok ? "dialog ok user=me password=secret remember=1\n" : "dialog cancel\n";
        ASSERT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        close(fd);
        dialog.join();
        EXPECT_EQ(answer, ok);
        EXPECT_NE(seen.find("edit.209=before\n"), std::string::npos) << seen;
        EXPECT_NE(seen.find("edit.208=\n"), std::string::npos) << seen;
        EXPECT_EQ(seen.find("old"), std::string::npos);
        EXPECT_FALSE(testing_util::fileExists(statePath));
        if (ok) {
            EXPECT_EQ(form.user, "me");
            EXPECT_EQ(form.password, "secret");
            EXPECT_TRUE(form.remember);
        }
    }
}
