#include "profile/SessionType.h"

#include "testing/ErrorExpectations.h"
#include "testing/TestXml.h"

#include <gtest/gtest.h>

namespace {

const int32_t EXPIRY_TOO_LONG = code(0x89007d60);

SessionType parsed(const std::string& attributes) {
    TestXml xml("<Type name=\"T\" " + attributes + "/>");
    SessionType type("T");
    type.parse(xml.root());
    return type;
}

TEST(SessionTypeTest, ATypeWithOnlyANameHasTheDefaults) {
    SessionType type = parsed("");
    EXPECT_EQ(ACE_CString("T"), type.getName());
    EXPECT_EQ(1u, type.getPriority());
    EXPECT_EQ(0u, type.getMinServices());
    EXPECT_EQ(86400u, type.getExpiryTime());
    EXPECT_EQ(3u, type.getTaskRetryLimit());
    EXPECT_EQ(100u, type.getSuspendGracePeriod());
    EXPECT_EQ(250u, type.getTaskCleanupPeriod());
    EXPECT_EQ(-1, type.getReclaimGracePeriod());
    EXPECT_EQ(3u, type.getSessionRetryLimit());
    EXPECT_FALSE(type.isRecoverable());
    EXPECT_FALSE(type.isAbortSessionIfTaskFail());
    EXPECT_TRUE(type.isAbortSessionIfClientDisconnect());
    EXPECT_TRUE(type.isDiscardResultsOnDelivery());
    EXPECT_EQ(ACE_CString("all"), type.getPersistSessionHistory());
    EXPECT_EQ(ACE_CString("all"), type.getPersistTaskHistory());
    EXPECT_TRUE(type.hasSessionHistory());
    EXPECT_TRUE(type.hasTaskHistory());
    EXPECT_EQ(ACE_CString(""), type.getServiceName());
}

TEST(SessionTypeTest, AttributesAreReadAsTheirKindsSay) {
    SessionType type = parsed(
        "priority=\"7\" minServices=\"2\" taskRetryLimit=\"9\" taskCleanupPeriod=\"33\" sessionRetryLimit=\"4\" "
        "recoverable=\"true\" abortSessionIfTaskFail=\"true\" abortSessionIfClientDisconnect=\"false\" "
        "discardResultsOnDelivery=\"false\" persistSessionHistory=\"\" persistTaskHistory=\"None\" "
        "serviceName=\"Svc\"");
    EXPECT_EQ(7u, type.getPriority());
    EXPECT_EQ(2u, type.getMinServices());
    EXPECT_EQ(9u, type.getTaskRetryLimit());
    EXPECT_EQ(33u, type.getTaskCleanupPeriod());
    EXPECT_EQ(4u, type.getSessionRetryLimit());
    EXPECT_TRUE(type.isRecoverable());
    EXPECT_TRUE(type.isAbortSessionIfTaskFail());
    EXPECT_FALSE(type.isAbortSessionIfClientDisconnect());
    EXPECT_FALSE(type.isDiscardResultsOnDelivery());
    EXPECT_EQ(ACE_CString(""), type.getPersistSessionHistory());
    EXPECT_TRUE(type.hasSessionHistory());
    EXPECT_FALSE(type.hasTaskHistory());
    EXPECT_EQ(ACE_CString("Svc"), type.getServiceName());
}

TEST(SessionTypeTest, BooleansTakeOnlyTheExactWords) {
    SessionType type = parsed("recoverable=\"TRUE\" abortSessionIfClientDisconnect=\"0\" "
                              "discardResultsOnDelivery=\"no\"");
    EXPECT_FALSE(type.isRecoverable());
    EXPECT_TRUE(type.isAbortSessionIfClientDisconnect());
    EXPECT_TRUE(type.isDiscardResultsOnDelivery());
}

TEST(SessionTypeTest, ExpiryTimeIsGivenInHours) {
    EXPECT_EQ(7200u, parsed("expiryTime=\"2\"").getExpiryTime());
    EXPECT_EQ(86400u, parsed("expiryTime=\"\"").getExpiryTime());
    EXPECT_EQ(0u, parsed("expiryTime=\"0\"").getExpiryTime());
    EXPECT_EQ(4294965600u, parsed("expiryTime=\"1193046\"").getExpiryTime());  // the largest that fits
}

TEST(SessionTypeTest, AnExpiryTimeWhoseSecondsOverflowIsRefusedNotWrapped) {
    for (const char* hours : {"1193047", "4294967295"}) {
        TestXml xml(std::string("<Type name=\"Long\" expiryTime=\"") + hours + "\"/>");
        SessionType type("Long");
        RaisedError raised = raisedBy([&] { type.parse(xml.root()); });
        EXPECT_EQ(EXPIRY_TOO_LONG, raised.code) << hours;
        EXPECT_EQ((std::vector<std::string>{"Long", hours}), raised.arguments);
        EXPECT_EQ(86400u, type.getExpiryTime()) << hours;
    }
}

TEST(SessionTypeTest, GracePeriodsFollowTheirPrecedence) {
    struct Case {
        const char* attributes;
        uint32_t suspend;
        int32_t reclaim;
    };
    const Case cases[] = {
        {"taskGracePeriod=\"500\"", 500, 500},
        {"taskGracePeriod=\"500\" suspendGracePeriod=\"50\"", 50, 500},
        {"taskGracePeriod=\"500\" suspendGracePeriod=\"50\" reclaimGracePeriod=\"-1\"", 50, -1},
        {"reclaimGracePeriod=\"70\" taskGracePeriod=\"500\"", 500, 70},  // attribute order does not matter
        {"suspendGracePeriod=\"\" taskGracePeriod=\"\"", 100, -1},
    };
    for (const Case& c : cases) {
        SessionType type = parsed(c.attributes);
        EXPECT_EQ(c.suspend, type.getSuspendGracePeriod()) << c.attributes;
        EXPECT_EQ(c.reclaim, type.getReclaimGracePeriod()) << c.attributes;
    }
}

TEST(SessionTypeTest, ParseNeedsAnElement) {
    TestXml xml("<Type/>");
    SessionType type("T");
    EXPECT_EQ(code(0x89007d1d), raisedBy([&] { type.parse(nullptr); }).code);
    EXPECT_EQ(code(0x89007d07), raisedBy([&] { type.parse(xml.textNode()); }).code);
}

}  // namespace
