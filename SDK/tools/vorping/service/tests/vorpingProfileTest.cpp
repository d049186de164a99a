// The diagnostic application's profile as the session manager reads it.
#include "profile/tests/ProfileDocuments.h"

#include "testing/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST_F(ProfileTest, TheDiagnosticProfileNamesItsSessionTypesAndItsService) {
    // Reads the same sample that the placement tests hand to the script, here straight from the
    // source tree and without a GUID being placed in it.
    load(testing_util::readFile(std::string(KELO_SOURCE_DIR) + "/samples/vorping4.0.xml"));
    EXPECT_EQ(ACE_CString("vorping4.0"), profile->getApplicationName());
    EXPECT_EQ(ACE_CString("/vorping4.0"), profile->getConsumerId());

    // The four types cover both values of recoverable with both values of history. One history
    // value per case is enough because session and task history are expected to agree.
    struct Case {
        const char* type;
        bool recoverable;
        const char* history;
    } cases[] = {
        {"RecoverableAllHistoricalData", true, "all"},
        {"RecoverableNoHistoricalData", true, "none"},
        {"UnrecoverableAllHistoricalData", false, "all"},
        {"UnrecoverableNoHistoricalData", false, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Asserted before the getters, so that a missing type stops the test here instead of
        // giving a row of misleading mismatches.
        ASSERT_TRUE(profile->hasSessionType(c.type));
        EXPECT_EQ(1u, profile->getSessionPriority(c.type));
        EXPECT_EQ(c.recoverable, profile->isSessionRecoverable(c.type));
        EXPECT_EQ(ACE_CString(c.history), profile->getPersistSessionHistory(c.type));
        EXPECT_EQ(ACE_CString(c.history), profile->getPersistTaskHistory(c.type));
        EXPECT_EQ(ACE_CString("vorpingservice"), profile->getSessionServiceName(c.type));
    }
    // The getters look at single values; this runs the profile's own check over its session types
    // and fails on any exception.
    EXPECT_NO_THROW(profile->checkSessionTypes());

    // One service, started from the stack's bin folder with no deployment step.
    ASSERT_EQ(1u, profile->getServices().size());
    // The size was asserted to be 1, so this entry is the profile's only service.
    const ServiceDeploymentInfo& service = profile->getServices().at("vorpingservice");
    EXPECT_FALSE(service.deploymentRequired);
    EXPECT_EQ(ACE_CString(""), service.preExecCmd);
    EXPECT_EQ(ACE_CString(""), service.packageName);
    IApplicationProfile::TextList definitions;
    // Exactly one definition is asserted before front() is used below, which would be undefined on
    // an empty list.
    ASSERT_EQ(1u, profile->getServiceDefinitions(definitions));
    ACE_CString host;
    ACE_CString startCmd;
    ACE_CString workDir;
    // The attributes are taken from the definition's XML text. Each call must report success, so
    // an absent attribute is told apart from one with an unexpected value.
    EXPECT_TRUE(VorXmlUtil::getAttributeFromText(definitions.front(), "osType", "name", host));
    EXPECT_TRUE(VorXmlUtil::getAttributeFromText(definitions.front(), "osType", "startCmd", startCmd));
    EXPECT_TRUE(VorXmlUtil::getAttributeFromText(definitions.front(), "osType", "workDir", workDir));
    EXPECT_EQ(ACE_CString("Linux64"), host);
    // The placeholder is compared literally: at this stage ${KELO_HOME} has not been replaced by a
    // folder.
    EXPECT_EQ(ACE_CString("${KELO_HOME}/bin/vorpingservice"), startCmd);
    EXPECT_EQ(ACE_CString("${KELO_HOME}/work"), workDir);
}

}  // namespace
