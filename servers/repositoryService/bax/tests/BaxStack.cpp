/*
 * Lends the bax process tests their helpers and the fixture that runs the program in a fresh
 * folder. SetUp makes the folders and the logging configuration, start() launches the child, and
 * waitStarted(), logHas() and stop() follow it through its error file, its log and its exit
 * status. SetUp has to come before start(), because the child's folders must exist by then.
 */
#include "servers/repositoryService/bax/tests/BaxStack.h"

#include "base/KeloI18n.h"
#include "base/VorUtil.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bax_test {

std::string hostName() { return vor::getHostName().c_str(); }

std::string text(int32_t id, const std::vector<std::string>& texts) {
    vor::ArgList arguments;
    for (const std::string& t : texts) arguments.push_back(t.c_str());
    return vor::formatMessageArgs(id, arguments).c_str();
}

bool nothingListensOn(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool refused = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
    close(fd);
    return refused;
}

void BaxStackTest::SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

void BaxStackTest::SetUp() {
    // mkdir makes one level at a time, so home has to come before home/conf and home/logs.
    for (const std::string& folder : {work, home, home + "/conf", home + "/logs"}) mkdir(folder.c_str(), 0700);
    testing_util::writeFile(logConfig, "log4j.rootLogger=ALL, F\n"
                                       "log4j.appender.F=org.apache.log4j.FileAppender\n"
                                       "log4j.appender.F.File=" + logFile + "\n"
                                       "log4j.appender.F.layout=org.apache.log4j.PatternLayout\n"
                                       "log4j.appender.F.layout.ConversionPattern=%p %c - %m%n\n");
}

void BaxStackTest::start(const std::vector<std::string>& options, std::map<std::string, std::string> env) {
    // bash names the program "bax" and sends standard error to its own file.
    std::vector<std::string> argv = {"/bin/bash", "-c", "exec -a bax \"$0\" \"${@:2}\" 2>\"$1\"", BAX_PROGRAM, errors};
    // In the script $0 is BAX_PROGRAM and $1 the error file, so "${@:2}" begins with the options
    // added here. As exec keeps the process id, the SIGTERM of stop() reaches bax itself.
    argv.insert(argv.end(), options.begin(), options.end());
    // emplace leaves an entry the caller has already given, so a test can replace these four
    // variables.
    env.emplace("KELO_HOME", home);
    env.emplace("ANK_LIBDIR", EVENT_PLUGIN_DIR);
    env.emplace("ANK_EVENT_PLUGIN", "libevnotify_eventfile.so[bax]");
    env.emplace("KELO_EVENT_FILE", eventFile);
    bax = std::make_unique<testing_util::ChildProcess>(argv, env, work, output);
}

int BaxStackTest::run(const std::vector<std::string>& options, std::map<std::string, std::string> env) {
    start(options, std::move(env));
    return bax->wait(30000);
}

bool BaxStackTest::waitStarted(int timeoutMs) {
    const std::string started = text(85001);
    return eventually([&] { return readFile(errors).find(started) != std::string::npos; }, timeoutMs);
}

int BaxStackTest::stop() {
    kill(bax->pid(), SIGTERM);
    return bax->wait(30000);
}

bool BaxStackTest::logHas(const std::string& fragment, int timeoutMs) const {
    return eventually([&] { return log().find(fragment) != std::string::npos; }, timeoutMs);
}

}  // namespace bax_test
