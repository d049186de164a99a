// The web console on the run command's stack: scripts/run.sh --serve with a
// console line, the diagnostic run's session read back through the pages,
// the log-on's failures, hostile input, and a real browser.
#include "CLI_R/keloconsole/tests/ConsoleBrowser.h"

#include "testing/ChildProcess.h"
#include "testing/Eventually.h"
#include "testing/FreePort.h"
#include "testing/LocalStack.h"
#include "testing/Regex.h"
#include "testing/StackTestHelpers.h"
#include "testing/ScopedEnv.h"
#include "testing/TempDir.h"
#include "testing/TestCertificates.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using testing_util::readFile;

// The longest wait for the run command to report that it serves: five minutes, in milliseconds.
const int RUN_MS = 300000;
// The text just before the password, both in the run command's output and in that of a bare
// layout.
const char* const PASSWORD_LINE = "keloguard: password: ";
// Once this text is in the output the stack is ready. SetUpTestSuite waits for it, and SetUp
// checks it again before each case.
const char* const SERVING_LINE = "run: the stack keeps running";

// One stack for every case: laying it out and running vorping takes most
// of a minute.
struct ServedStack {
    // Members are destroyed in reverse order, so the run command's process object goes before the
    // stack whose folder it works in.
    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
    int consolePort = testing_util::freeLoopbackPort();
    std::unique_ptr<testing_util::ChildProcess> run;
    std::string password;

    // Reads the file anew on each call, so a loop that polls it sees what the run command has
    // added since.
    std::string output() const { return readFile(stack.file("serve.out")); }
};
// Set in SetUpTestSuite and deleted in TearDownTestSuite; the fixture's static helpers and
// RawClient read it, so they work just between those two.
ServedStack* served = nullptr;

// Returns what stands between PASSWORD_LINE and the end of that line: "keloguard: password: abc"
// followed by a line break gives "abc". Without the text it returns "", which callers take as a
// failure; without a line break it returns the rest of the output.
std::string printedPassword(const std::string& out) {
    const size_t at = out.find(PASSWORD_LINE);
    if (at == std::string::npos) return "";
    const size_t start = at + std::string(PASSWORD_LINE).size();
    return out.substr(start, out.find('\n', start) - start);
}

// The cases share one running stack, so each must leave the console serving for the next. What a
// case needs of the console it asks for through the static helpers below.
class ConsoleStackTest : public testing::Test {
public:
    // Starts the stack but asserts nothing itself: if the run fails, the output lacks the serving
    // line or the password, and SetUp reports that for each case.
    static void SetUpTestSuite() {
        served = new ServedStack;
        // The console's line has to be in the resource file before the run command starts. The
        // temporary stream closes at the end of this statement, so the line is on disk by then.
        std::ofstream(served->stack.conf(), std::ios::app)
            << "WEBGUI:" << served->consolePort << ":localhost:startguiservice\n";
        served->run = served->stack.startRunCommand({"--serve"}, served->stack.file("serve.out"));
        // The result is not looked at here, since SetUp makes the same check and can show the
        // output with it.
        testing_util::eventually([] { return served->output().find(SERVING_LINE) != std::string::npos; }, RUN_MS);
        served->password = printedPassword(served->output());
    }

    static void TearDownTestSuite() {
        if (served->run) {
            ::kill(served->run->pid(), SIGINT);
            // Gives the orderly stop up to a minute before the leftover processes are counted.
            served->run->wait(60000);
        }
        // The orderly stop ends the console with the rest of the stack;
        // whatever a failed run left ends with the tests.
        const bool ended = testing_util::eventually([] { return served->stack.processesInFolder().empty(); }, 10000);
        // Kills what remains before the failure is reported, so that a failed stop does not leave
        // processes running after the tests.
        for (pid_t pid : served->stack.processesInFolder()) ::kill(pid, SIGKILL);
        if (!ended) ADD_FAILURE() << "the stop left processes of the stack; " << served->output();
        // access gives 0 for a file that exists, so any other value means the pid file is gone.
        // This must be asked before the stack object is deleted.
        EXPECT_NE(0, ::access(served->stack.file("work/console.pid").c_str(), F_OK)) << "the console's pid file stayed";
        delete served;
        served = nullptr;
    }

protected:
    // A failed ASSERT here keeps the case's body from running, so the cases can rely on a password
    // and on a console that answers.
    void SetUp() override {
        ASSERT_NE(std::string::npos, served->output().find(SERVING_LINE)) << served->output();
        ASSERT_FALSE(served->password.empty()) << served->output();
        // Any HTTP answer will do; the result is false only when the request itself failed, for
        // example because the console does not listen yet.
        ASSERT_TRUE(testing_util::eventually([this] { return static_cast<bool>(client().Get("/corvane/login")); },
                                             30000))
            << "the console does not answer; " << served->output();
    }

    static std::string base() { return "http://127.0.0.1:" + std::to_string(served->consolePort); }
    // Each call makes a new client and so a new connection, which keeps requests independent of
    // one another. The client does not follow redirects by default, so the cases see the 303
    // answers themselves.
    static httplib::Client client() {
        httplib::Client c(base());
        c.set_read_timeout(60, 0);
        return c;
    }

    // A log-on's answer.
    static httplib::Result logOn(const std::string& user, const std::string& password) {
        // The parameters go out as a URL-encoded form body, so the library escapes special
        // characters in the name and the password.
        return client().Post("/corvane/login", httplib::Params{{"user", user}, {"password", password}});
    }

    // The session cookie ("kelo_console=...") of a log-on as the administrator.
    static std::string logOnAsAdministrator() {
        // A log-on that succeeds answers with a redirect, 303, while a refused one answers 200
        // with the form. Anything but 303 therefore gives "", and the caller asserts that the
        // cookie is not empty.
        httplib::Result answer = logOn("Admin", served->password);
        if (!answer || answer->status != 303) return "";
        const std::string cookie = answer->get_header_value("Set-Cookie");
        // Keeps the part before the first ';', as a browser would send it back:
        // "kelo_console=ab12; HttpOnly" becomes "kelo_console=ab12".
        return cookie.substr(0, cookie.find(';'));
    }

    static httplib::Result page(const std::string& path, const std::string& cookie) {
        // The cookie is sent just as given, so a case can also pass an empty or made-up one.
        return client().Get(path.c_str(), httplib::Headers{{"Cookie", cookie}});
    }
};

// Walks through the pages as a user would, taking each next address from the page before it, and
// ends with the log-off.
TEST_F(ConsoleStackTest, LogsOnAndReadsEveryPageOfTheDiagnosticRun) {
    httplib::Result answer = logOn("Admin", served->password);
    ASSERT_TRUE(answer);
    ASSERT_EQ(303, answer->status) << answer->body;
    EXPECT_EQ("/corvane/applications", answer->get_header_value("Location"));
    const std::string setCookie = answer->get_header_value("Set-Cookie");
    // The pattern ends in "; ", so the id must be 64 digits and no more.
    EXPECT_TRUE(testing_util::regexSearch(setCookie, testing_util::Regex("^kelo_console=[0-9a-f]{64}; "))) << setCookie;
    for (const char* attribute : {"; HttpOnly", "; SameSite=Lax", "; Path=/corvane", "; Max-Age=1800"})
        EXPECT_NE(std::string::npos, setCookie.find(attribute)) << setCookie;
    // Over plain HTTP a Secure cookie would never come back.
    EXPECT_EQ(std::string::npos, setCookie.find("Secure")) << setCookie;
    const std::string cookie = setCookie.substr(0, setCookie.find(';'));

    httplib::Result applications = page("/corvane/applications", cookie);
    ASSERT_TRUE(applications);
    ASSERT_EQ(200, applications->status);
    EXPECT_NE(std::string::npos, applications->body.find(">vorping4.0</a>")) << applications->body;
    // The page tells the browser to load it again by itself.
    EXPECT_NE(std::string::npos, applications->body.find("http-equiv=\"refresh\"")) << applications->body;
    EXPECT_EQ(std::string::npos, applications->body.find("class=\"error\"")) << applications->body;
    // Keeps browsers and proxies from storing a page that was meant for a logged-on user.
    EXPECT_EQ("no-store", applications->get_header_value("Cache-Control"));

    httplib::Result sessions = page("/corvane/application?name=vorping4.0", cookie);
    ASSERT_TRUE(sessions);
    ASSERT_EQ(200, sessions->status);
    testing_util::RegexMatch session;
    // Group 1 is the link to the session's tasks and group 2 is the session's number. Both are
    // used below, so a missing link has to stop the case here.
    ASSERT_TRUE(testing_util::regexSearch(sessions->body, session,
                                  testing_util::Regex("href=\"(/corvane/session\\?application=vorping4\\.0&amp;id=([0-9]+))\"")))
        << sessions->body;
    // The run's 20 tasks are done.
    EXPECT_TRUE(testing_util::regexSearch(sessions->body, testing_util::Regex("<td class=\"number\">20</td>"))) << sessions->body;

    // The link was taken out of HTML, where '&' is written "&amp;". It must be turned back, or the
    // server would see a parameter named "amp;id".
    const std::string tasksPath = testing_util::regexReplace(session[1].str(), testing_util::Regex("&amp;"), "&");
    httplib::Result tasks = page(tasksPath, cookie);
    ASSERT_TRUE(tasks);
    ASSERT_EQ(200, tasks->status);
    EXPECT_NE(std::string::npos, tasks->body.find("Tasks of session " + session[2].str() + " of vorping4.0"))
        << tasks->body;
    EXPECT_EQ(std::string::npos, tasks->body.find("class=\"error\"")) << tasks->body;
    EXPECT_EQ(std::string::npos, tasks->body.find("The session has no task.")) << tasks->body;
    // One row for each of the run's 20 tasks, each done on this stack's host.
    const testing_util::Regex doneTask("<tr><td class=\"number\">[0-9]+</td><td>Done</td><td>[^<]+</td>");
    // The host cell in the pattern must hold at least one character, so a task that is done but
    // shows no host is not counted and the total falls short of 20.
    EXPECT_EQ(20u, testing_util::regexFindAll(tasks->body, doneTask).size())
        << tasks->body;

    httplib::Result hosts = page("/corvane/hosts", cookie);
    ASSERT_TRUE(hosts);
    ASSERT_EQ(200, hosts->status);
    // The resource file's "localhost", as the orchestration library names it: this host.
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // The resource file says "localhost", but the page has to show the machine's own name, so the
    // row is looked for under what gethostname gives.
    EXPECT_NE(std::string::npos, hosts->body.find(std::string("<tr><td>") + host + "</td><td>ok</td>")) << hosts->body;
    // The slots its AGENT line gives (4 and 8), the diagnostic application's
    // session manager lingering in one, no instance held, busy or idle.
    const std::string number = "<td class=\"number\">";
    // In order: 4 session-manager slots, 1 in use, 3 free; 8 instance slots, 0 in use, 8 free; 0
    // busy and 0 idle. The cells are matched as one string up to the end of the row, so a number
    // in the wrong column fails too.
    EXPECT_NE(std::string::npos, hosts->body.find("</td>" + number + "4</td>" + number + "1</td>" + number + "3</td>" +
                                                  number + "8</td>" + number + "0</td>" + number + "8</td>" + number +
                                                  "0</td>" + number + "0</td></tr>"))
        << hosts->body;

    // Logged off, the cookie opens nothing.
    httplib::Result off = client().Post("/corvane/logout", httplib::Headers{{"Cookie", cookie}}, "", "text/plain");
    ASSERT_TRUE(off);
    EXPECT_EQ(303, off->status);
    // The old cookie is sent on purpose, although a browser would have dropped it: the session
    // must have ended on the server.
    httplib::Result after = page("/corvane/applications", cookie);
    ASSERT_TRUE(after);
    EXPECT_EQ(303, after->status);
    EXPECT_EQ("/corvane/login", after->get_header_value("Location"));
}

TEST_F(ConsoleStackTest, WrongLogOnGetsTheFormAgainWithAMessage) {
    // In turn: a wrong password, an unknown user with the right password, an empty password, and a
    // user name with a line break that tries to write a log line of its own.
    for (const auto& [user, password] : std::vector<std::pair<std::string, std::string>>{
             {"Admin", served->password + "x"},
             {"nobody", served->password},
             {"Admin", ""},
             {"nobody\n2026-01-01 00:00:00 ERROR forged line", "x"}}) {
        SCOPED_TRACE(user);
        httplib::Result answer = logOn(user, password);
        ASSERT_TRUE(answer);
        EXPECT_EQ(200, answer->status);
        // A refused log-on must not hand out a session.
        EXPECT_TRUE(answer->get_header_value("Set-Cookie").empty());
        EXPECT_NE(std::string::npos, answer->body.find("The log-on failed")) << answer->body;
        // The user given is named, not the console's connection to the director.
        EXPECT_EQ(std::string::npos, answer->body.find("@127.0.0.1")) << answer->body;
        // The name with the line break is checked for the general message alone, since the exact
        // sentence below is put together from the plain name.
        if (user.find('\n') == std::string::npos) {
            EXPECT_NE(std::string::npos,
                      answer->body.find("The log-on failed: the user " + user +
                                        " could not be authenticated: The security token was refused"))
                << answer->body;
        }
        // The password field shows that the form came back and the user can try again at once.
        EXPECT_NE(std::string::npos, answer->body.find("name=\"password\"")) << answer->body;
    }
    // No page without a log-on, nor with a made-up cookie.
    for (const char* cookie : {"", "kelo_console=0000", "kelo_console="}) {
        // Without a valid session the answer is a redirect to the log-on form, not an error page.
        httplib::Result answer = page("/corvane/applications", cookie);
        ASSERT_TRUE(answer);
        EXPECT_EQ(303, answer->status) << cookie;
        EXPECT_EQ("/corvane/login", answer->get_header_value("Location"));
    }
    // Neither the password nor a wrong one reaches a log.
    testing_util::ChildProcess grep({"/bin/grep", "-rlF", served->password, served->stack.file("logs")}, {}, "",
                                    served->stack.file("grep.out"));
    // grep exits with 1 when it finds nothing and with 2 on an error, so a logs folder that cannot
    // be read fails the test as well. The wrong password is the right one with an "x" added, so
    // this one search covers both. The option -F takes the password literally.
    EXPECT_EQ(1, grep.wait()) << readFile(served->stack.file("grep.out"));
    // A user name cannot forge a line of the console's log.
    testing_util::ChildProcess forged({"/bin/grep", "-rl", "^2026-01-01 00:00:00 ERROR forged", served->stack.file("logs")},
                                      {}, "", served->stack.file("grep.out"));
    // The pattern is tied to the start of a line: the text may stand inside a log line, but it
    // must not begin one.
    EXPECT_EQ(1, forged.wait()) << readFile(served->stack.file("grep.out"));
}

TEST_F(ConsoleStackTest, HostileApplicationNameIsShownEscaped) {
    const std::string cookie = logOnAsAdministrator();
    ASSERT_FALSE(cookie.empty());
    // Holds the five characters that matter in HTML text and attributes: <, >, the double quote, &
    // and the single quote.
    const std::string hostile = "<script>alert(\"x\")</script>&'";
    // The name has to be encoded for the address, or its '&' would end the parameter and the page
    // would get just a part of it.
    httplib::Result sessions = page("/corvane/application?name=" + httplib::detail::encode_query_param(hostile), cookie);
    ASSERT_TRUE(sessions);
    ASSERT_EQ(200, sessions->status);
    // A raw tag would run in the browser, so it must be absent everywhere in the page, and the
    // escaped form must be there to show that the name was not simply dropped.
    EXPECT_EQ(std::string::npos, sessions->body.find("<script>")) << sessions->body;
    EXPECT_NE(std::string::npos, sessions->body.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&amp;&#39;"))
        << sessions->body;
    // The director refuses the name; its reason is shown, escaped too.
    EXPECT_NE(std::string::npos, sessions->body.find("class=\"error\"")) << sessions->body;

    // Two bad values at once: the hostile name, and a number above 4294967295, the largest that
    // fits in 32 bits.
    httplib::Result tasks = page("/corvane/session?application=" + httplib::detail::encode_query_param(hostile) +
                                     "&id=99999999999",
                                 cookie);
    ASSERT_TRUE(tasks);
    EXPECT_EQ(200, tasks->status);
    EXPECT_EQ(std::string::npos, tasks->body.find("<script>")) << tasks->body;
    // A number out of range gets a page with an explanation, status 200, rather than being cut
    // down to some other session's number.
    EXPECT_NE(std::string::npos, tasks->body.find("session number from 1 to 4294967295")) << tasks->body;
}

TEST_F(ConsoleStackTest, BadRequestsGetTheirStatusAndTheServerGoesOn) {
    httplib::Result missing = client().Get("/corvane/nothing-here");
    ASSERT_TRUE(missing);
    EXPECT_EQ(404, missing->status);
    EXPECT_NE(std::string::npos, missing->body.find("There is no such page.")) << missing->body;
    ASSERT_TRUE(client().Get("/other"));
    // The line before makes sure that a request gets an answer; this one asks again and reads the
    // status.
    EXPECT_EQ(404, client().Get("/other")->status);

    // With "user=" in front the body comes to 65541 bytes, far more than a log-on form needs, and
    // the console answers 413 instead of reading it as a log-on.
    const std::string large(64 * 1024, 'a');
    httplib::Result tooLarge = client().Post("/corvane/login", "user=" + large, "application/x-www-form-urlencoded");
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(413, tooLarge->status);

    // The tray panel's log-on entry leads to the log-on form.
    httplib::Result tray = client().Get("/kelogui/loginSoloAction.do");
    ASSERT_TRUE(tray);
    EXPECT_EQ(303, tray->status);
    EXPECT_EQ("/corvane/login", tray->get_header_value("Location"));

    // The console manager's probe, sent as it sends it, gets an HTTP answer.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // A plain socket is used because the probe is not a request that the HTTP client library would
    // send.
    ASSERT_GE(probe, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(served->consolePort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // The method is in lower case and the lines end in a bare line feed. The console must answer
    // even so.
    const std::string request = "get /corvane HTTP/1.0\n\n";
    // MSG_NOSIGNAL turns a connection that is already closed into an error result; otherwise
    // SIGPIPE would end the whole test program.
    ASSERT_EQ(static_cast<ssize_t>(request.size()), ::send(probe, request.data(), request.size(), MSG_NOSIGNAL));
    char reply[64] = {};
    // Limits the wait for the answer to 30 seconds, so that a silent console fails the case
    // instead of hanging it.
    timeval wait{30, 0};
    ::setsockopt(probe, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // One byte of the zeroed buffer is left over, so the reply can be read as a C string below.
    const ssize_t got = ::recv(probe, reply, sizeof reply - 1, 0);
    ::close(probe);
    ASSERT_GT(got, 0);
    // Searching backwards from position 0 matches just the start of the reply. The status code is
    // left open: what counts is that an HTTP answer came.
    EXPECT_EQ(0, std::string(reply).rfind("HTTP/1.1 ", 0)) << reply;

    // And it still serves.
    httplib::Result login = client().Get("/corvane");
    ASSERT_TRUE(login);
    EXPECT_EQ(200, login->status);
    // The console's root shows the log-on form itself, with status 200, to someone who is not
    // logged on.
    EXPECT_NE(std::string::npos, login->body.find("action=\"/corvane/login\"")) << login->body;
}

// A socket on the console's port, closed when it goes.
struct RawClient {
    // A failed connection closes the socket and leaves fd at -1, because a constructor cannot
    // return an error. Callers check fd before they use the object.
    RawClient() : fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(served->consolePort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~RawClient() {
        if (fd >= 0) ::close(fd);
    }
    bool send(const std::string& bytes) const {
        // True when the kernel took all the bytes in one call; a part sent counts as a failure.
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // The answer's first bytes ("" when none came within 10 s).
    std::string statusLine() const {
        char reply[64] = {};
        timeval wait{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        // A single read of up to 63 bytes, which has room for the status line that the cases
        // compare. A timeout, an error and a closed connection all end up as "".
        const ssize_t got = ::recv(fd, reply, sizeof reply - 1, 0);
        return got > 0 ? std::string(reply, static_cast<size_t>(got)) : "";
    }
    // The connected socket, or -1 when there is no connection. The object owns it, so a copy would
    // close the same descriptor twice.
    int fd;
};

// Lengths that a proxy in front and the console could read differently are
// refused; slow clients, each holding a connection, leave the console serving.
TEST_F(ConsoleStackTest, HostileRequestsAreRefusedAndSlowClientsLeaveTheConsoleServing) {
    // A complete form of 17 bytes. The log-on it asks for fails, which the console answers with
    // 200 and the form, so 200 below means that the request was read as valid.
    const std::string form = "user=a&password=b";
    // Builds the raw request around the length headers. Each header passed in must bring its own
    // line end, since the single line end added after them makes the blank line that closes the
    // headers.
    auto post = [&](const std::string& lengths) {
        return "POST /corvane/login HTTP/1.1\r\nHost: localhost\r\nContent-Type: "
               "application/x-www-form-urlencoded\r\n" +
               lengths + "\r\n" + form;
    };
    // This is "17", which is 0x11 in hexadecimal. The hexadecimal case thus states the right
    // length and is refused for the way it is written, not for its value.
    const std::string length = std::to_string(form.size());
    struct Case {
        const char* name;
        std::string request;
        const char* status;
    } cases[] = {
        {"two lengths that differ", post("Content-Length: " + length + "\r\nContent-Length: 3\r\n"), "HTTP/1.1 400 "},
        {"a length that is not a number", post("Content-Length: abc\r\n"), "HTTP/1.1 400 "},
        {"a length in hexadecimal", post("Content-Length: 0x11\r\n"), "HTTP/1.1 400 "},
        {"the same length twice", post("Content-Length: " + length + "\r\nContent-Length: " + length + "\r\n"),
         "HTTP/1.1 200 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient raw;
        ASSERT_GE(raw.fd, 0);
        ASSERT_TRUE(raw.send(c.request));
        // The expected status must stand at the very start of the answer; an empty answer fails
        // too.
        EXPECT_EQ(0u, raw.statusLine().find(c.status));
    }

    // An empty text to send means that the connection is opened and then left silent.
    struct Attack {
        const char* name;
        std::string sent;
    } attacks[] = {
        {"200 connections that never send", ""},
        {"200 connections with half a header", "GET /corvane/login HTTP/1.1\r\nHost: localhost\r\nX-a: "},
        {"200 connections with half a body", post("Content-Length: 1000\r\n")},
    };
    for (const Attack& attack : attacks) {
        SCOPED_TRACE(attack.name);
        // Holds the connections open while the log-on page is timed, and closes them at the end of
        // the round, before the next kind begins. Pointers are used so that a growing vector does
        // not copy the sockets.
        std::vector<std::unique_ptr<RawClient>> slow;
        for (int i = 0; i < 200; ++i) {
            slow.emplace_back(new RawClient);
            ASSERT_GE(slow.back()->fd, 0);
            // The half body announces 1000 bytes and sends 17, so the console is left waiting for
            // the other 983.
            if (!attack.sent.empty()) slow.back()->send(attack.sent);
        }
        const auto start = std::chrono::steady_clock::now();
        // An ordinary client comes while the 200 slow ones are still connected.
        httplib::Result login = client().Get("/corvane/login");
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: the log-on page in %lld ms\n", attack.name, static_cast<long long>(took));
        ASSERT_TRUE(login);
        EXPECT_EQ(200, login->status);
        // The client itself would wait up to 60 seconds, so it is this limit of one second that
        // tells a console which still serves from one that is held up.
        EXPECT_LE(took, 1000);
    }
}

// Connections that come while the console cannot accept (here: stopped) wait
// in its listening queue rather than being dropped, to be tried again only a
// second later.
TEST_F(ConsoleStackTest, ConnectionsWhileTheConsoleCannotAcceptAreQueued) {
    // The console is stopped directly, through its own pid file, while the rest of the stack keeps
    // running.
    const pid_t console = static_cast<pid_t>(std::stol(readFile(served->stack.file("work/console.pid"))));
    // kill with 0 or a negative number would signal a whole group of processes, the tests' own
    // among them, so the pid is checked first.
    ASSERT_GT(console, 0);
    ASSERT_EQ(0, ::kill(console, SIGSTOP));
    // A failed ASSERT leaves the function early. The destructor then still wakes the console,
    // which would otherwise stay stopped for the cases after this one. A second SIGCONT to a
    // running process does no harm.
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{console};
    const int CONNECTIONS = 64;
    std::vector<int> sockets;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(served->consolePort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < CONNECTIONS; ++i) {
        // Non-blocking, so that connect returns at once and all 64 attempts are under way together
        // instead of one waiting for another.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        sockets.push_back(fd);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // A queued connection is established at once; a dropped one stays unanswered.
    int established = 0;
    // One deadline for all the sockets, shorter than the second after which TCP tries a dropped
    // connection again. A connection that needed such a second try is therefore not counted.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
    for (int fd : sockets) {
        pollfd ready{fd, POLLOUT, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        int error = 0;
        socklen_t length = sizeof error;
        // Once the deadline has passed the wait is 0 and poll just looks at the current state. A
        // socket also becomes ready when its connection failed, so SO_ERROR has to be 0 as well
        // before it counts as established.
        if (::poll(&ready, 1, static_cast<int>(std::max<long long>(left, 0))) == 1 &&
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            ++established;
    }
    EXPECT_EQ(CONNECTIONS, established);
    ::kill(console, SIGCONT);
    for (int fd : sockets) ::close(fd);
    // The 64 closed connections may still be in the queue; the console has to get past them and
    // answer a real request.
    httplib::Result login = client().Get("/corvane/login");
    ASSERT_TRUE(login);
    EXPECT_EQ(200, login->status);
}

TEST_F(ConsoleStackTest, AgentPrintsTheLiveAddress) {
    // Runs the stack's own agent program with its resource file and waits for it to end; the
    // address is then read from what it printed.
    testing_util::ChildProcess agent({served->stack.file("bin/localagent"), "-u", "-c", served->stack.conf()},
                                     {{"KELO_HOME", served->stack.path()}}, served->stack.path(),
                                     served->stack.file("address.out"));
    // Nothing is typed to the program, so its input is closed before the wait.
    agent.closeInput();
    ASSERT_EQ(0, agent.wait(60000)) << readFile(served->stack.file("address.out"));
    testing_util::RegexMatch printed;
    const std::string out = readFile(served->stack.file("address.out"));
    // Group 1 is the host and group 2 the port. The host pattern stops at a colon, a slash or a
    // space, so the two cannot run into each other.
    ASSERT_TRUE(testing_util::regexSearch(out, printed, testing_util::Regex("http://([^:/\\s]+):([0-9]+)/corvane"))) << out;
    EXPECT_EQ(std::to_string(served->consolePort), printed[2].str());
    // The printed address itself answers with the console.
    httplib::Client printedClient("http://" + printed[1].str() + ":" + printed[2].str());
    httplib::Result answer = printedClient.Get("/corvane");
    ASSERT_TRUE(answer) << printed[0].str();
    EXPECT_NE(std::string::npos, answer->body.find("Kelo console")) << answer->body;
}

TEST_F(ConsoleStackTest, BrowserShowsTheApplicationsAfterLogOn) {
    testing_util::TempDir folder;
    console_test::HeadlessBrowser browser(folder.path());
    const std::string reason = browser.unavailable();
    // A machine without a usable browser skips the case and gives the reason, rather than failing.
    if (!reason.empty()) GTEST_SKIP() << reason;
    // The screenshot is kept in the build folder: the README's picture is made from it.
    const std::string screenshot = std::string(KELO_BUILD_DIR) + "/console-applications.png";
    // Removes the picture of an earlier run, which would otherwise pass the check below even if
    // the browser wrote none.
    std::remove(screenshot.c_str());
    const std::string dom = browser.logOnAndDump(base() + "/corvane", "Admin", served->password, screenshot);
    EXPECT_NE(std::string::npos, dom.find("<h1>Applications</h1>")) << dom;
    EXPECT_NE(std::string::npos, dom.find("vorping4.0")) << dom;
    // Each application's chart of tasks done per second, drawn by the server.
    EXPECT_NE(std::string::npos, dom.find("<svg class=\"chart\"")) << dom;
    std::ifstream picture(screenshot, std::ios::binary);
    char signature[8] = {};
    picture.read(signature, sizeof signature);
    // These are the eight bytes that every PNG file begins with. If the file is missing, the array
    // keeps its zeros and the comparison fails.
    EXPECT_EQ(std::string("\x89PNG\r\n\x1a\n", 8), std::string(signature, 8)) << screenshot;
}

// The console listens on the address of the host its resource-file line
// names (loopback for "localhost"), not on every address of the host.
TEST_F(ConsoleStackTest, ListensOnlyOnTheAddressOfItsHost) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(served->consolePort));
    ASSERT_EQ(1, inet_pton(AF_INET, "127.0.0.2", &address.sin_addr));
    const int connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Saved before the close, which may change errno.
    const int error = errno;
    ::close(fd);
    EXPECT_NE(0, connected) << "the console answers on 127.0.0.2";
    EXPECT_EQ(ECONNREFUSED, error);
    // Shows that the refusal came from the address and not from a console that is down.
    EXPECT_TRUE(static_cast<bool>(client().Get("/corvane/login")));
}

// With the administration port on TLS (the setting in the agent's
// environment, which the console inherits), the console reaches the
// director over https with the stack's CA, and serves https itself with the
// same certificate: its cookie is Secure, and plain HTTP gets no page.
TEST(ConsoleTlsTest, ReadsTheDirectorOverTls) {
    // This case lays out a stack of its own, since the shared one runs without TLS and the setting
    // has to be there when the agent starts.
    testing_util::LocalStack stack{KELO_SOURCE_DIR, KELO_BUILD_DIR, LOCALAGENT};
    ASSERT_EQ(0, stack.layOut(stack.file("layout.out"))) << readFile(stack.file("layout.out"));
    const std::string password = printedPassword(readFile(stack.file("layout.out")));
    ASSERT_FALSE(password.empty()) << readFile(stack.file("layout.out"));
    const int port = testing_util::freeLoopbackPort();
    // The console's line must be written before the agent starts and reads the resource file.
    std::ofstream(stack.conf(), std::ios::app) << "WEBGUI:" << port << ":localhost:startguiservice\n";

    const std::string setting = testing_util::writeAdminTlsFiles(stack);
    // Declared before the agent starts, so an ASSERT that leaves the test early still stops it,
    // and declared after the stack, so it is destroyed while the stack is still there.
    testing_util::AgentStopAtEnd stop{stack};
    {
        // The variable is set just while the agent is started. The child keeps its own copy of the
        // environment, and the tests' environment is as before after this block.
        testing_util::ScopedEnv tls("KELO_ADMIN_TLS", setting.c_str());
        ASSERT_TRUE(stack.startAgent(60000)) << stack.agentOutput();
    }

    httplib::SSLClient console("127.0.0.1", port);
    console.set_ca_cert_path(stack.file("conf/ca.pem").c_str());
    // With verification on, each request through this client also checks that the certificate was
    // signed by the stack's CA and fits 127.0.0.1.
    console.enable_server_certificate_verification(true);
    console.set_read_timeout(60, 0);
    ASSERT_TRUE(testing_util::eventually([&] { return static_cast<bool>(console.Get("/corvane/login")); }, 30000))
        << stack.agentOutput();
    httplib::Client plain("http://127.0.0.1:" + std::to_string(port));
    plain.set_read_timeout(10, 0);
    httplib::Result plainAnswer = plain.Get("/corvane/login");
    // Both no answer at all and an answer with another status are accepted; what must not come is
    // the page.
    EXPECT_FALSE(plainAnswer && plainAnswer->status == 200) << "a page over plain HTTP";
    httplib::Result answer = console.Post("/corvane/login", httplib::Params{{"user", "Admin"}, {"password", password}});
    ASSERT_TRUE(answer);
    ASSERT_EQ(303, answer->status) << answer->body;
    const std::string cookie = answer->get_header_value("Set-Cookie");
    // Unlike on the plain stack, the cookie carries Secure here, because it travels over https and
    // will be sent back.
    for (const char* attribute : {"; HttpOnly", "; Secure"})
        EXPECT_NE(std::string::npos, cookie.find(attribute)) << cookie;
    httplib::Result applications =
        console.Get("/corvane/applications", httplib::Headers{{"Cookie", cookie.substr(0, cookie.find(';'))}});
    ASSERT_TRUE(applications);
    // The application's name comes from the director, so its presence, with no error shown, proves
    // that the console's own connection to the director works over TLS.
    EXPECT_NE(std::string::npos, applications->body.find(">vorping4.0</a>")) << applications->body;
    EXPECT_EQ(std::string::npos, applications->body.find("class=\"error\"")) << applications->body;
}

}  // namespace
