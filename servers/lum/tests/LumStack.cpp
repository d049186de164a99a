/*
 * Runs the director as a child process in a fresh folder and watches it from outside, through its
 * sockets, its log and its standard error. SetUp lays out the folders, users file and log
 * configuration that the program needs, so it comes before start. Tests then wait for the start
 * message or a port line, polling the files because the child writes them in its own time. The
 * socket helpers bound each wait for input, so a silent peer fails a test and does not hang it.
 */
#include "servers/lum/tests/LumStack.h"

#include "testing/GuardUsers.h"
#include "testing/Regex.h"
#include "base/KeloI18n.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lum_test {

// The caller owns the returned descriptor and must close it.
int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    return -1;
}

bool nothingListensOn(int port) {
    const int fd = connectTo(port);
    if (fd >= 0) close(fd);
    return fd < 0;
}

namespace {
bool readExactly(int fd, size_t count, std::string& out, int timeoutMs) {
    out.clear();
    char buffer[512];
    while (out.size() < count) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, timeoutMs) != 1) return false;
        // Asking for no more than is still missing leaves the octets of a following frame in the
        // socket.
        const ssize_t got = recv(fd, buffer, std::min(sizeof buffer, count - out.size()), 0);
        if (got <= 0) return false;
        out.append(buffer, static_cast<size_t>(got));
    }
    return true;
}
}  // namespace

// The header is 16 octets, with the body's length in octets 8 to 11: 05 00 00 00 there means five
// octets of body follow. A frame with an empty body gives "", the same as a failure.
std::string readFrameBody(int fd, int timeoutMs) {
    std::string header;
    if (!readExactly(fd, 16, header, timeoutMs)) return "";
    uint32_t length = 0;
    std::memcpy(&length, header.data() + 8, 4);  // our peers write little-endian
    std::string body;
    return readExactly(fd, length, body, timeoutMs) ? body : "";
}

bool closedUnanswered(int fd, int timeoutMs) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, timeoutMs) != 1) return false;
    char byte;
    // Zero is an orderly close and a negative result an error such as a reset; both count as
    // closed. A received octet gives false, as does a time-out above.
    return recv(fd, &byte, 1, 0) <= 0;
}

void LumStackTest::SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

void LumStackTest::SetUp() {
    // mkdir makes one level at a time, so home comes before its subfolders.
    mkdir(home.c_str(), 0700);
    mkdir((home + "/conf").c_str(), 0700);
    mkdir((home + "/logs").c_str(), 0700);
    // The director's security server needs the stack's users file.
    ASSERT_TRUE(testing_util::layOutGuardUsers(KELOGUARD, home));
    testing_util::writeFile(logConfig, "log4j.rootLogger=ALL, F\n"
                                       "log4j.appender.F=org.apache.log4j.FileAppender\n"
                                       "log4j.appender.F.File=" + logFile + "\n"
                                       "log4j.appender.F.layout=org.apache.log4j.PatternLayout\n"
                                       "log4j.appender.F.layout.ConversionPattern=%p %c - %m%n\n");
}

std::string LumStackTest::program() const { return LUM_PROGRAM; }

// After -c bash takes the next argument as $0, so program() is $0, the errors file is $1 and the
// options start at $2. exec replaces bash with the program, so the child's exit status is the
// program's own.
void LumStackTest::start(const std::vector<std::string>& options, std::map<std::string, std::string> env) {
    // bash names the program "lum" and sends standard error to its own file.
    std::vector<std::string> argv = {"/bin/bash", "-c", "exec -a lum \"$0\" \"${@:2}\" 2>\"$1\"", program(),
                                     errors};
    argv.insert(argv.end(), options.begin(), options.end());
    // emplace leaves an existing key alone, so values the caller put in env win over these
    // defaults.
    env.emplace("KELO_HOME", home);
    env.emplace("ANK_LIBDIR", EVENT_PLUGIN_DIR);
    env.emplace("ANK_EVENT_PLUGIN", "libevnotify_eventfile.so[lum]");
    env.emplace("KELO_EVENT_FILE", eventFile);
    lum = std::make_unique<testing_util::ChildProcess>(argv, env, stack.path(), output);
}

int LumStackTest::run(const std::vector<std::string>& options, std::map<std::string, std::string> env) {
    start(options, std::move(env));
    return lum->wait(20000);
}

bool LumStackTest::waitStarted(int timeoutMs) {
    // The expected text comes from this process's own message catalogue, which SetUpTestSuite has
    // set up.
    const std::string started = text(25243);
    return eventually([&] { return readFile(errors).find(started) != std::string::npos; }, timeoutMs);
}

bool LumStackTest::logHas(const std::string& fragment, int timeoutMs) const {
    return eventually([&] { return log().find(fragment) != std::string::npos; }, timeoutMs);
}

// Gives -1 when the line does not appear in time. what becomes part of the expression, so special
// characters in it act as such. A line ending in "connections on: myhost:5001" gives 5001.
int LumStackTest::listenerPort(const std::string& what) {
    const testing_util::Regex line("LUM will accept " + what + " connections on: [^:\\s]+:(\\d+)");
    if (!eventually([&] { return testing_util::regexSearch(log(), line); })) return -1;
    const std::string text = log();
    testing_util::RegexMatch match;
    testing_util::regexSearch(text, match, line);
    return std::stoi(match[1]);
}

}  // namespace lum_test
