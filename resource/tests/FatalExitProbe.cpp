// Runs one condition on which the resource manager ends its process, against
// the fake orchestration library the test scripted. Logs to standard output
// as "<level> <message>". Returns 0 only when the process was not ended.
#include "resource/DummyResConsumer.h"
#include "base/KeloI18n.h"
#include "resource/OrkRUDResManager.h"
#include "resource/XrmResource.h"

#include <log4cxx/consoleappender.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    auto layout = std::make_shared<log4cxx::PatternLayout>(LOG4CXX_STR("%p %m%n"));
    log4cxx::Logger::getRootLogger()->addAppender(std::make_shared<log4cxx::ConsoleAppender>(layout));
    log4cxx::Logger::getRootLogger()->setLevel(log4cxx::Level::getDebug());
    KeloI18n::instance()->init(0, nullptr);

    RUDResManager* manager = RUDResManager::instance();
    const char* mode = argv[1];
    if (std::strcmp(mode, "connection-failed") == 0) {
        RUDResManager::connectionFailed(nullptr, 7);
        return 0;
    }
    manager->init("LUM_SDK", false, false);
    // Housekeeping with a period, so that a release is left to the pass.
    const bool housekeeping = std::strcmp(mode, "release-vanished") == 0;
    manager->registerConsumer(new DummyResConsumer(), "app1", "app1", housekeeping ? 5 : 0, 0, false);
    manager->setAllocId("app1", "a1");
    if (std::strcmp(mode, "logon-check") == 0) {
        manager->refreshCredentials();
    } else if (housekeeping) {
        manager->release(new XrmResource("h1", 1.0f, "LINUX", "a1", "app1"));
        manager->houseKeeping();
    } else if (std::strcmp(mode, "realloc-vanished") == 0) {
        RUDResManager::modifyInHouseKeeping(manager->getRudHandle("app1"), "a1", 2);
    } else if (std::strcmp(mode, "check-vanished") == 0) {
        manager->checkAllocations();
    }
    return 0;
}
