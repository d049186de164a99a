// Every file of a rolling log, the first and each roll-over's, is the
// owner's alone under a process umask that would leave it readable.
#include "common/logging/OwnerOnlyRollingFileAppender.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

#include <log4cxx/helpers/pool.h>
#include <log4cxx/logger.h>
#include <log4cxx/patternlayout.h>

#include <sys/stat.h>

#include <string>

namespace {

unsigned ownerOnlyLogTestModeOf(const std::string& path) {
    struct stat status {};
    // A failed stat gives 0, which can't equal 0600, so a missing file fails the expectation too;
    // 07777 also keeps the set-id and sticky bits in the comparison.
    return ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0u;
}

TEST(OwnerOnlyLogTest, EveryRolledFileIsForTheOwnerOnly) {
    testing_util::TempDir dir;
    const std::string file = dir.file("roll.log");
    // Under 022 a file created with 0666 would come out as 0644, so a mode of 0600 can't be owed
    // to the umask.
    const mode_t previous = ::umask(022);
    auto appender = std::make_shared<vor::OwnerOnlyRollingFileAppender>();
    appender->setFile(file);
    appender->setMaxBackupIndex(2);
    appender->setMaxFileSize("1KB");
    appender->setLayout(std::make_shared<log4cxx::PatternLayout>("%m%n"));
    log4cxx::helpers::Pool pool;
    appender->activateOptions(pool);
    log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("owner-only-test");
    logger->setAdditivity(false);
    logger->addAppender(appender);
    EXPECT_EQ(0600u, ownerOnlyLogTestModeOf(file)) << "the first file";
    const std::string line(200, 'x');
    // Each line is 201 bytes with its newline, so six pass 1 KB: the 8040 bytes roll often enough
    // to fill both backups.
    for (int i = 0; i < 40; ++i) LOG4CXX_INFO(logger, line);
    // The logger stays registered after the test and would go on holding the appender.
    logger->removeAppender(appender);
    appender->close();
    ::umask(previous);
    for (const std::string& path : {file, file + ".1", file + ".2"}) EXPECT_EQ(0600u, ownerOnlyLogTestModeOf(path)) << path;
}

}  // namespace
