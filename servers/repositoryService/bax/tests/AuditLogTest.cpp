// The audit record's time stamp and argument rules.
#include "servers/repositoryService/bax/storage/AuditLog.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

TEST(AuditLogTest, TimeStampHasMillisecondsAndTheZone) {
    const time_t second = 1700000000;
    const std::string stamp = bax::auditTimeStamp(ACE_Time_Value(second, 7000)).c_str();
    struct tm local {};
    localtime_r(&second, &local);
    char expected[128];
    char zone[64];
    std::strftime(expected, sizeof expected, "%Y-%m-%d %H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%Z", &local);
    EXPECT_EQ(std::string(expected) + ".007 " + zone + " ", stamp);
    EXPECT_NE(std::string::npos, std::string(bax::auditTimeStamp(ACE_Time_Value(second, 999999)).c_str()).find(".999 "));
}

TEST(AuditLogTest, EmptyNamesAreDashesAndOneLineFeedGoes) {
    EXPECT_STREQ("-", bax::auditName("").c_str());
    EXPECT_STREQ("ann", bax::auditName("ann").c_str());
    EXPECT_STREQ("failed", bax::auditErrorText("failed\n").c_str());
    EXPECT_STREQ("failed\n", bax::auditErrorText("failed\n\n").c_str());
    EXPECT_STREQ("", bax::auditErrorText("").c_str());
}

}  // namespace
