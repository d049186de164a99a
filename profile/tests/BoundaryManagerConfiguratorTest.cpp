#include "profile/BoundaryManagerConfigurator.h"

#include "testing/ErrorExpectations.h"
#include "testing/LogCollector.h"
#include "profile/tests/RecordingBoundaryManager.h"
#include "testing/TestXml.h"

#include <gtest/gtest.h>

namespace {

using boundaryManager::BoundaryManagerConfigurator;

const char* BOUNDARY_MANAGER_CONFIGURATOR_TEST_LOGGER = "servers.common.utils.BoundaryManagerConfigurator";

const std::vector<std::string> BUILT_IN = {
    "value dataCollectionInterval=2",
    "value disableDataCollection=false",
    "value memoryReserveInKilobytes=10000",
    "element AvailableMemory {maxValue=0,minValue=100} {dampenningFactor=0}",
    "element AvailableVirtualAddressSpace {maxValue=0,minValue=100} {VirtualAddressMax=2048,dampenningFactor=0}",
    "boundary AvailableMemory {BEV_CRITICAL=25,BEV_HALT=15,BEV_PROACTIVE=50,BEV_SEVERE=40}",
    "boundary AvailableVirtualAddressSpace {BEV_CRITICAL=25,BEV_HALT=15,BEV_PROACTIVE=50,BEV_SEVERE=40}",
};

std::vector<std::string> fed(BoundaryManagerConfigurator& configurator) {
    RecordingBoundaryManager manager;
    EXPECT_EQ(0, configurator.configure(&manager));
    return manager.calls;
}

std::vector<std::string> fedAfterParsing(const std::string& xml) {
    TestXml document(xml);
    BoundaryManagerConfigurator configurator;
    configurator.parse(document.root());
    return fed(configurator);
}

TEST(BoundaryManagerConfiguratorTest, BuiltInContentIsFedGlobalsThenElementsThenBoundariesInNameOrder) {
    BoundaryManagerConfigurator configurator;
    EXPECT_EQ(BUILT_IN, fed(configurator));
    EXPECT_EQ(BUILT_IN, fed(configurator));  // the same content every time
}

TEST(BoundaryManagerConfiguratorTest, ABoundaryElementReplacesTheWholeDefinition) {
    std::vector<std::string> calls = fedAfterParsing(R"(<boundaryManagerConfig>
        <elementDefinitions>
          <boundaryElement name="AvailableMemory" minValue="50"/>
          <boundaryElement name="Cpu" description="load" maxValue="">
            <additionalConfig name="dampenningFactor" value="3"/>
            <additionalConfig name="ignored" value=""/>
            <additionalConfig value="nameless"/>
          </boundaryElement>
        </elementDefinitions>
      </boundaryManagerConfig>)");
    ASSERT_EQ(8u, calls.size());
    EXPECT_EQ("element AvailableMemory {minValue=50} {}", calls[3]);
    EXPECT_EQ(BUILT_IN[4], calls[4]);
    EXPECT_EQ("element Cpu {description=load} {dampenningFactor=3}", calls[5]);
}

TEST(BoundaryManagerConfiguratorTest, ABoundaryReplacesTheEventsOfItsElement) {
    std::vector<std::string> calls = fedAfterParsing(R"(<boundaryManagerConfig>
        <boundaries>
          <boundary elementName="AvailableVirtualAddressSpace">
            <event name="BEV_HALT" value="10"/>
            <event name="BEV_SEVERE" value=""/>
          </boundary>
          <boundary><event name="BEV_HALT" value="1"/></boundary>
        </boundaries>
      </boundaryManagerConfig>)");
    ASSERT_EQ(8u, calls.size());
    EXPECT_EQ("boundary  {BEV_HALT=1}", calls[5]);  // a nameless boundary sorts first
    EXPECT_EQ(BUILT_IN[5], calls[6]);
    EXPECT_EQ("boundary AvailableVirtualAddressSpace {BEV_HALT=10}", calls[7]);
}

TEST(BoundaryManagerConfiguratorTest, GlobalConfigSetsAnyNameEvenToAnEmptyValue) {
    BoundaryManagerConfigurator configurator;
    configurator.setDisableDataCollection("");
    TestXml document(R"(<boundaryManagerConfig>
        <globalConfig name="disableDataCollection" value="true"/>
        <globalConfig name="custom"/>
        <unknown name="x" value="y"/>
        text between
      </boundaryManagerConfig>)");
    configurator.parse(document.root());
    std::vector<std::string> calls = fed(configurator);
    ASSERT_EQ(8u, calls.size());
    EXPECT_EQ("value custom=", calls[0]);
    EXPECT_EQ("value disableDataCollection=true", calls[2]);
}

TEST(BoundaryManagerConfiguratorTest, SetDisableDataCollectionTakesTheTextAsItIs) {
    BoundaryManagerConfigurator configurator;
    configurator.setDisableDataCollection("");
    EXPECT_EQ("value disableDataCollection=", fed(configurator)[1]);
}

TEST(BoundaryManagerConfiguratorTest, AFailedCallStopsTheFeedingAndKeepsItsError) {
    BoundaryManagerConfigurator configurator;
    RecordingBoundaryManager manager;
    manager.failAt = 3;
    testing_util::LogCollector log(BOUNDARY_MANAGER_CONFIGURATOR_TEST_LOGGER);
    EXPECT_EQ(manager.failure, configurator.configure(&manager));
    EXPECT_EQ(4u, manager.calls.size());
    RaisedError error = lastError();
    EXPECT_EQ(manager.failure, error.code);
    EXPECT_EQ(std::vector<std::string>{"x"}, error.arguments);
    ASSERT_EQ(1u, log.messagesAt("WARN").size());
    EXPECT_EQ(0u, log.messagesAt("WARN")[0].find("Code[S32098]"));
}

TEST(BoundaryManagerConfiguratorTest, SuccessLeavesTheCallersLastErrorAlone) {
    BoundaryManagerConfigurator configurator;
    vor::setLastError(new VorErrorInfo(code(0x89007d07), "caller:1", "", "", vor::ArgList()));
    RecordingBoundaryManager manager;
    EXPECT_EQ(0, configurator.configure(&manager));
    EXPECT_EQ(code(0x89007d07), lastError().code);
}

TEST(BoundaryManagerConfiguratorTest, ANullBoundaryManagerIsLoggedAndReportedAsAFailure) {
    BoundaryManagerConfigurator configurator;
    testing_util::LogCollector log(BOUNDARY_MANAGER_CONFIGURATOR_TEST_LOGGER);
    EXPECT_GT(0, configurator.configure(nullptr));
    EXPECT_GT(0, lastError().code);
    EXPECT_EQ(std::vector<std::string>{"BoundaryManagerConfigurator::configure invalid pointer encountered "
                                       "[BoundaryManagerConfigurator::configure.bmConfig]"},
              log.messagesAt("ERROR"));
    EXPECT_EQ(0, configurator.configure());
}

TEST(BoundaryManagerConfiguratorTest, OperationsTraceTheirEntryAndExit) {
    BoundaryManagerConfigurator configurator;
    testing_util::LogCollector log(BOUNDARY_MANAGER_CONFIGURATOR_TEST_LOGGER);
    configurator.configure();
    EXPECT_EQ((std::vector<std::string>{"BoundaryManagerConfigurator::configure ... Entered",
                                        "BoundaryManagerConfigurator::configure ... Exiting"}),
              log.messagesAt("DEBUG"));
}

TEST(BoundaryManagerConfiguratorTest, ParseAndItsReadersNeedElements) {
    BoundaryManagerConfigurator configurator;
    TestXml document("<boundaryManagerConfig/>");
    EXPECT_EQ(code(0x89007d1d), raisedBy([&] { configurator.parse(nullptr); }).code);
    EXPECT_EQ(code(0x89007d07), raisedBy([&] { configurator.parse(document.textNode()); }).code);
}

}  // namespace
