// The director's own log levels as kelo:lumSetLogLevel sets them, and the
// director's end when releasing the session managers fails after a
// shut-down (status 1), in this process.
#include "servers/lum/contracts/IOrkManager.h"
#include "servers/lum/admin/commands/LumAdminCloseCommand.h"
#include "servers/lum/admin/LumAdminExec.h"
#include "servers/lum/admin/commands/LumAdminSetLogLevelCommand.h"
#include "base/VorException.h"

#include <gtest/gtest.h>
#include <log4cxx/logger.h>

#include <string>

namespace {

log4cxx::LoggerPtr named(const char* name) { return log4cxx::Logger::getLogger(name); }

// Keeps the levels of the loggers it touches and gives them back.
class LevelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : NAMES) {
            saved.push_back(named(name)->getLevel());
            named(name)->setLevel(log4cxx::Level::getWarn());
        }
        rootLevel = log4cxx::Logger::getRootLogger()->getLevel();
    }
    void TearDown() override {
        for (size_t i = 0; i < saved.size(); ++i) named(NAMES[i])->setLevel(saved[i]);
        log4cxx::Logger::getRootLogger()->setLevel(rootLevel);
    }
    static std::string levelOf(const char* name) {
        log4cxx::LevelPtr level = named(name)->getEffectiveLevel();
        std::string text;
        level->toString(text);
        return text;
    }

    static constexpr const char* NAMES[] = {"lum.adminManager.A", "lum.adminManagerX", "lum.configManager.B",
                                            "LUMAuditlogger", "tranzo.C"};
    std::vector<log4cxx::LevelPtr> saved;
    log4cxx::LevelPtr rootLevel;
};

TEST_F(LevelsTest, ThePrefixAndTheWholeDirector) {
    struct Case {
        std::string logger;
        int level;
        log4cxx::LevelPtr auditBefore;
        std::vector<std::string> expected;  // in NAMES order, then the root's
    };
    const log4cxx::LevelPtr DEBUG = log4cxx::Level::getDebug(), INFO = log4cxx::Level::getInfo(),
                            ERROR = log4cxx::Level::getError();
    for (const Case& c : {
             // A prefix sets the loggers whose lower-cased names begin with it.
             Case{"lum.adminmanager", 3, INFO, {"INFO", "INFO", "WARN", "INFO", "WARN", "?"}},
             Case{"lum.adminmanager.", 1, INFO, {"ERROR", "WARN", "WARN", "INFO", "WARN", "?"}},
             Case{"LUM_ALL", 5, INFO, {"DEBUG", "DEBUG", "DEBUG", "DEBUG", "DEBUG", "DEBUG"}},
             // A level that would silence the audit records leaves the audit
             // logger at the level it wrote them with.
             Case{"lum_all", 0, DEBUG, {"FATAL", "FATAL", "FATAL", "DEBUG", "FATAL", "FATAL"}},
             Case{"lum_all", 0, INFO, {"FATAL", "FATAL", "FATAL", "INFO", "FATAL", "FATAL"}},
             Case{"lum_all", 7, ERROR, {"ALL", "ALL", "ALL", "ALL", "ALL", "ALL"}},
             Case{"lum_all", 6, INFO, {"ALL", "ALL", "ALL", "ALL", "ALL", "ALL"}},
             Case{"lum_all", 2, INFO, {"WARN", "WARN", "WARN", "INFO", "WARN", "WARN"}},
         }) {
        SCOPED_TRACE(c.logger + " " + std::to_string(c.level));
        for (const char* name : NAMES) named(name)->setLevel(log4cxx::Level::getWarn());
        named("LUMAuditlogger")->setLevel(c.auditBefore);
        std::string rootBefore;
        log4cxx::Logger::getRootLogger()->getEffectiveLevel()->toString(rootBefore);
        LumAdminSetLogLevelCommand::setDirectorLevels(c.logger.c_str(), c.level);
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(c.expected[i], levelOf(NAMES[i])) << NAMES[i];
        std::string root;
        log4cxx::Logger::getRootLogger()->getEffectiveLevel()->toString(root);
        EXPECT_EQ(c.expected[5] == "?" ? rootBefore : c.expected[5], root);
        log4cxx::Logger::getRootLogger()->setLevel(rootLevel);
    }
}

// Releasing the session managers fails: the director still ends, with the
// platform's status of a daemon that stops on an error.
class FailingRelease : public IOrkManager {
public:
    int32_t init() override { return 0; }
    int32_t startUp() override { return 0; }
    int32_t shutDown() override {
        return VOR_GUARDED([]() -> int32_t { vor::throwError(static_cast<int32_t>(0xC80061B7u), "", VOR_LOCATION); });
    }
    int32_t recover() override { return 0; }
    int32_t unregisterApp(const ACE_CString&, const VorData&, bool) override { return 0; }
    int32_t registerConsumer(Ref<IApplication>, int32_t) override { return 0; }
    int32_t unregisterConsumer(Ref<IApplication>) override { return 0; }
    int32_t requestOrk(Ref<IApplication>, Ref<ISdkConnectionContext>) override { return 0; }
    Ref<IOrk> findOrk(const ACE_CString&) override { return Ref<IOrk>(); }
    int32_t removeAppPersist(Ref<IOrk>) override { return 0; }
};

TEST(CloseCommandDeathTest, AFailedReleaseEndsTheDirectorWithStatus1) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FailingRelease release;
            LumAdminExec::instance()->init(nullptr, nullptr, &release, nullptr);
            Ref<LumAdminCloseCommand> command(
                new LumAdminCloseCommand(nullptr, LumAdminExec::instance()->managers(), "", "", false));
            command->resp("client-1");
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
