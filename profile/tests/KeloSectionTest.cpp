#include "profile/tests/ProfileDocuments.h"
#include "profile/tests/RecordingBoundaryManager.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> boundaryFeed(ApplicationProfile& profile) {
    RecordingBoundaryManager manager;
    EXPECT_EQ(0, profile.getBoundaryManagerConfigurator().configure(&manager));
    return manager.calls;
}

std::string withKelo(const std::string& kelo, const std::string& rootAttributes = "") {
    return profileXml(kelo + ONE_SERVICE, rootAttributes);
}

TEST_F(ProfileTest, WithoutAnOrkSectionTheBoundaryManagerGetsTheBuiltInSettingsInOrder) {
    load(withKelo("<KELO version=\"4.0\"/>"));
    EXPECT_EQ((std::vector<std::string>{
                  "value dataCollectionInterval=2",
                  "value disableDataCollection=false",
                  "value memoryReserveInKilobytes=10000",
                  "element AvailableMemory {maxValue=0,minValue=100} {dampenningFactor=0}",
                  "element AvailableVirtualAddressSpace {maxValue=0,minValue=100} "
                  "{VirtualAddressMax=2048,dampenningFactor=0}",
                  "boundary AvailableMemory {BEV_CRITICAL=25,BEV_HALT=15,BEV_PROACTIVE=50,BEV_SEVERE=40}",
                  "boundary AvailableVirtualAddressSpace {BEV_CRITICAL=25,BEV_HALT=15,BEV_PROACTIVE=50,BEV_SEVERE=40}",
              }),
              boundaryFeed(*profile));
}

TEST_F(ProfileTest, DisableFlowControlOfOrkReachesTheBoundaryManagerUnlessGlobalConfigOverridesIt) {
    struct Case {
        const char* ork;
        const char* expected;
    };
    const Case cases[] = {
        {"<ORK/>", "value disableDataCollection="},
        {"<ORK disableFlowControl=\"true\"/>", "value disableDataCollection=true"},
        {"<ORK disableFlowControl=\"true\"><boundaryManagerConfig>"
         "<globalConfig name=\"disableDataCollection\" value=\"false\"/></boundaryManagerConfig></ORK>",
         "value disableDataCollection=false"},
    };
    for (const Case& c : cases) {
        Ref<ApplicationProfile> fresh(new ApplicationProfile());
        ASSERT_EQ(0, loadInto(*fresh, withKelo(std::string("<KELO version=\"4.0\">") + c.ork + "</KELO>")).result);
        EXPECT_EQ(c.expected, boundaryFeed(*fresh)[1]) << c.ork;
    }
}

TEST_F(ProfileTest, EveryOrkSectionIsReadAndALaterResourceGroupWins) {
    load(withKelo("<KELO version=\"4.0\"><ORK resourceGroupName=\"First\"/><ORK/>"
                  "<ORK resourceGroupName=\"Second\"><boundaryManagerConfig><boundaries>"
                  "<boundary elementName=\"AvailableMemory\"><event name=\"BEV_HALT\" value=\"5\"/></boundary>"
                  "</boundaries></boundaryManagerConfig></ORK></KELO>"));
    EXPECT_EQ(ACE_CString("Second"), profile->getOrkResourceGroupName());
    EXPECT_EQ("boundary AvailableMemory {BEV_HALT=5}", boundaryFeed(*profile)[5]);
}

TEST_F(ProfileTest, TheKeloVersionDecidesWhetherTheTepSectionIsRequired) {
    struct Case {
        const char* what;
        std::string text;
        int32_t result;
    };
    const Case cases[] = {
        {"3.1 by default, no TEP", withKelo("<KELO/>"), code(0x89007d5c)},
        {"3.1 by default with TEP", withKelo("<KELO><TEP><osTypes/></TEP></KELO>"), 0},
        {"empty version in a 3.1 profile", withKelo("<KELO version=\"\"><TEP><osTypes/></TEP></KELO>", "version=\"3.1\""),
         0},
        {"no version in a 4.0 profile", withKelo("<KELO/>", "version=\"4.0\""), code(0x89007d5f)},
        {"4.0 without TEP", withKelo("<KELO version=\"4.0\"/>"), 0},
        {"3.9 without TEP", withKelo("<KELO version=\"3.9\"/>"), code(0x89007d5c)},
        {"10 without TEP", withKelo("<KELO version=\"10\"/>"), 0},
    };
    for (const Case& c : cases) {
        Ref<ApplicationProfile> fresh(new ApplicationProfile());
        EXPECT_EQ(c.result, loadInto(*fresh, c.text).result) << c.what;
    }
}

TEST_F(ProfileTest, DataHistoryAndStoreElementsGoToTheirSettings) {
    load(withKelo("<KELO version=\"4.0\"><DataHistory path=\"h1\"/><DataHistory path=\"h2\"/>"
                  "<PagingCommonData blockSize=\"8192\"><PagingMode name=\"fast\" writePriority=\"3\"/>"
                  "</PagingCommonData><pagingcommondata blockSize=\"1\"/></KELO>"));
    EXPECT_EQ((std::vector<std::string>{"h1", "h2"}), history().parsed);
    PagingConfiguration common;
    profile->getPagingConfiguration("PagingCommonData", common);
    EXPECT_EQ(8192u, common.getBlockSize());
    EXPECT_EQ(3, common.getPriority(PagingConfiguration::PAGE_FAST, PagingConfiguration::WRITE));
    EXPECT_EQ(Ref<IHistoryConfig>(&history()), profile->getHistoryConfig());
}

TEST_F(ProfileTest, WithoutAHistoryMakerTheProfileStillLoads) {
    vor::setHistoryConfigMaker(nullptr);
    Ref<ApplicationProfile> plain(new ApplicationProfile());
    EXPECT_EQ(0, loadInto(*plain, withKelo("<Consumer ioRetryDelay=\"3\"/><KELO version=\"4.0\"><DataHistory/></KELO>"))
                     .result);
    EXPECT_FALSE(plain->getHistoryConfig());
    EXPECT_EQ(3u, plain->getIoRetryDelay());
}

}  // namespace
