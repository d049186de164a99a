#include "profile/tests/ProfileDocuments.h"

#include <gtest/gtest.h>

namespace {

std::string withConsumer(const std::string& attributes) {
    return profileXml("<Consumer " + attributes + "/>" + ONE_SERVICE);
}

TEST_F(ProfileTest, AProfileWithoutConsumerHasTheDefaults) {
    load(profileXml(ONE_SERVICE));
    EXPECT_EQ(ACE_CString(""), profile->getApplicationName());
    EXPECT_EQ(ACE_CString(""), profile->getConsumerId());
    EXPECT_EQ(ACE_CString("select(!mg)"), profile->getResReq());
    EXPECT_EQ(ACE_CString("R_Proportion"), profile->getPolicy());
    EXPECT_EQ(1.0f, profile->getTaskHighWaterMark());
    EXPECT_EQ(0.0f, profile->getTaskLowWaterMark());
    EXPECT_EQ(5u, profile->getResourceBalanceInterval());
    EXPECT_EQ(500u, profile->getSessionSchedulingInterval());
    EXPECT_EQ(300u, profile->getApplicationLingerTime());
    EXPECT_FALSE(profile->isPreStartApplication());
    EXPECT_EQ(1u, profile->getNumOfPreloadedServices());
    EXPECT_EQ(1u, profile->getDefaultNumOfServices());
    EXPECT_EQ(10u, profile->getTransientDisconnectionTimeout());
    EXPECT_EQ(10u, profile->getOrkRecoveryTime());
    EXPECT_FALSE(profile->isFlushDataAsap());
    EXPECT_EQ(1u, profile->getIoRetryDelay());
    EXPECT_TRUE(history().attributes.empty());
}

TEST_F(ProfileTest, ConsumerAttributesAreReadAsTheirKindsSay) {
    load(withConsumer("consumerId=\"/c\" applicationName=\"App\" resReq=\"\" resourceGroupName=\"G\" policy=\"P\" "
                      "taskHighWaterMark=\"0.75\" taskLowWaterMark=\"0.25\" resourceBalanceInterval=\"4294967295\" "
                      "sessionSchedulingInterval=\"20\" preStartApplication=\"true\" numOfPreloadedServices=\"0\" "
                      "transientDisconnectionTimeout=\"30\" orkRecoveryTime=\"40\" flushDataAsap=\"true\" "
                      "ioRetryDelay=\"7\""));
    EXPECT_EQ(ACE_CString("/c"), profile->getConsumerId());
    EXPECT_EQ(ACE_CString("App"), profile->getApplicationName());
    EXPECT_EQ(ACE_CString(""), profile->getResReq()) << "present but empty replaces the default";
    EXPECT_EQ(ACE_CString("G"), profile->getResourceGroupName());
    EXPECT_EQ(ACE_CString("P"), profile->getPolicy());
    EXPECT_EQ(0.75f, profile->getTaskHighWaterMark());
    EXPECT_EQ(0.25f, profile->getTaskLowWaterMark());
    EXPECT_EQ(4294967295u, profile->getResourceBalanceInterval());
    EXPECT_EQ(20u, profile->getSessionSchedulingInterval());
    EXPECT_TRUE(profile->isPreStartApplication());
    EXPECT_EQ(1u, profile->getNumOfPreloadedServices()) << "0 becomes 1";
    EXPECT_EQ(30u, profile->getTransientDisconnectionTimeout());
    EXPECT_EQ(40u, profile->getOrkRecoveryTime());
    EXPECT_TRUE(profile->isFlushDataAsap());
    EXPECT_EQ(7u, profile->getIoRetryDelay());
    EXPECT_EQ(std::vector<std::string>{"ioRetryDelay=7"}, history().attributes);
}

TEST_F(ProfileTest, TheHistorySettingsGetTheRetryDelayEvenWhenItIsNotGiven) {
    load(withConsumer("applicationName=\"App\""));
    EXPECT_EQ(std::vector<std::string>{"ioRetryDelay=1"}, history().attributes);
}

TEST_F(ProfileTest, BooleansOfTheConsumerTakeOnlyTheExactWords) {
    load(withConsumer("preStartApplication=\"TRUE\" flushDataAsap=\"yes\""));
    EXPECT_FALSE(profile->isPreStartApplication());
    EXPECT_FALSE(profile->isFlushDataAsap());
}

TEST_F(ProfileTest, TheLingerTimeIsGivenInMinutes) {
    struct Case {
        const char* attribute;
        uint32_t seconds;
    };
    const Case cases[] = {
        {"applicationLingerTime=\"5\"", 300},
        {"applicationLingerTime=\"0\"", 0},
        {"applicationLingerTime=\"\"", 300},
        {"", 300},
        {"applicationLingerTime=\"71582788\"", 4294967280u},  // the largest that fits
    };
    for (const Case& c : cases) {
        Ref<ApplicationProfile> fresh(new ApplicationProfile());
        ASSERT_EQ(0, loadInto(*fresh, withConsumer(c.attribute)).result) << c.attribute;
        EXPECT_EQ(c.seconds, fresh->getApplicationLingerTime()) << c.attribute;
    }
}

TEST_F(ProfileTest, ALingerTimeWhoseSecondsOverflowIsRefusedNotWrapped) {
    Loaded loaded = loadInto(*profile, withConsumer("applicationName=\"App\" applicationLingerTime=\"71582789\""));
    EXPECT_EQ(code(0x89007d61), loaded.result);
    EXPECT_EQ((std::vector<std::string>{"App", "71582789"}), loaded.error.arguments);
}

TEST_F(ProfileTest, ALowWaterMarkAboveTheHighOneIsRefused) {
    struct Case {
        const char* attributes;
        int32_t result;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"taskLowWaterMark=\"0.5\" taskHighWaterMark=\"0.5\"", 0, {}},
        {"taskLowWaterMark=\"0.8\" taskHighWaterMark=\"0.5\"", code(0x89007d33), {"App", "0.800000", "0.500000"}},
        {"taskLowWaterMark=\"2\"", code(0x89007d33), {"App", "2.000000", "1.000000"}},
    };
    for (const Case& c : cases) {
        Ref<ApplicationProfile> fresh(new ApplicationProfile());
        Loaded loaded = loadInto(*fresh, withConsumer(std::string("applicationName=\"App\" ") + c.attributes));
        EXPECT_EQ(c.result, loaded.result) << c.attributes;
        EXPECT_EQ(c.arguments, loaded.error.arguments) << c.attributes;
    }
}

TEST_F(ProfileTest, ASecondConsumerElementGoesOnFromWhatTheFirstLeft) {
    load(profileXml(std::string("<Consumer applicationName=\"App\" policy=\"P1\"/><Consumer policy=\"P2\"/>") +
                    ONE_SERVICE));
    EXPECT_EQ(ACE_CString("App"), profile->getApplicationName());
    EXPECT_EQ(ACE_CString("P2"), profile->getPolicy());
    EXPECT_EQ((std::vector<std::string>{"ioRetryDelay=1", "ioRetryDelay=1"}), history().attributes);
}

}  // namespace
