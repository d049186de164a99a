// An instance manager whose service instances are doubles (TepDoubles.h):
// the service manager runs against a session manager until it is
// deregistered or its link fails, as the instance manager program runs it.
//
//   kelo_tep_double_host <session manager URL> [--id <id>] [--log <level>]
//
// --id: the instance-manager id (default "im1"); --log: the level of the
// instance manager's loggers ("tep", a log4cxx level name, default DEBUG;
// the others log from INFO up, or from that level when it is higher). Log lines go to standard output as
// "<LEVEL> <logger> - <message>". Exit status: 0 after the event
// loop ended, 2 when the link could not be set up, 64 for a bad command line.

#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "servers/tep/daemon/link/OrkHandler.h"
#include "servers/tep/daemon/registry/ServiceManager.h"
#include "testing/TepDoubles.h"

#include <log4cxx/consoleappender.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void logToStandardOutput(const std::string& level) {
    log4cxx::LayoutPtr layout(new log4cxx::PatternLayout(LOG4CXX_STR("%p %c - %m%n")));
    log4cxx::AppenderPtr console(new log4cxx::ConsoleAppender(layout));
    log4cxx::LoggerPtr root = log4cxx::Logger::getRootLogger();
    root->addAppender(console);
    const log4cxx::LevelPtr chosen = log4cxx::Level::toLevel(level, log4cxx::Level::getDebug());
    root->setLevel(chosen->isGreaterOrEqual(log4cxx::Level::getInfo()) ? chosen : log4cxx::Level::getInfo());
    log4cxx::Logger::getLogger("tep")->setLevel(chosen);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <session manager URL> [--id <id>] [--log <level>]\n", argv[0]);
        return 64;
    }
    std::string id = "im1";
    std::string level = "DEBUG";
    for (int i = 2; i < argc; i += 2) {
        if (i + 1 >= argc) return 64;
        if (std::strcmp(argv[i], "--id") == 0)
            id = argv[i + 1];
        else if (std::strcmp(argv[i], "--log") == 0)
            level = argv[i + 1];
        else
            return 64;
    }
    setvbuf(stdout, nullptr, _IOLBF, 0);
    logToStandardOutput(level);
    KeloI18n::instance()->init(0, nullptr);
    // The instance manager runs its messaging layer with one thread.
    if (tranzo::init(1, nullptr, nullptr, nullptr) != 0) return 2;

    tep::ServiceManager* manager = tep::ServiceManager::instance();
    tep::OrkHandler managerLink(*manager);
    manager->setOrkHandler(&managerLink);
    manager->setBrokerMaker(testing_util::brokerDoubleMaker());
    const int32_t started = manager->init(id.c_str(), argv[1], argv[0]);
    if (started >= 0) manager->run();
    manager->fini();
    manager->setOrkHandler(nullptr);
    tranzo::fini();
    return started >= 0 ? 0 : 2;
}
