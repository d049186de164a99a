// The deployment pair of the repository service: the two list types on the
// wire (exact bytes, empty lists, lists cut short), the method tables, and
// the answer sender's checks of its required arguments.
#include "interfaces/tests/BytePattern.h"
#include "interfaces/tests/CallTestUtil.h"
#include "messaging/tests/CoreTestSupport.h"
#include "interfaces/repository/IAppDeployment.h"
#include "interfaces/repository/IAppDeploymentResp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using interfacetest::bodyBlock;
using interfacetest::bodyOf;
using interfacetest::hexOf;

std::string spaceless(const char* pattern) {
    std::string text;
    for (const char* c = pattern; *c; ++c)
        if (*c != ' ') text += *c;
    return text;
}

AppDplEntry* appEntry() {
    AppDplEntry* entry = new AppDplEntry();
    entry->packageName = "p";
    entry->packageType = "t";
    entry->consumerId = "/A";
    entry->owner = "u";
    entry->fileName = "f.zip";
    entry->size = 7;
    entry->timeAdded = 0x01020304;
    return entry;
}

TEST(DeploymentTablesTest, MethodsInTheirOrderAndRecheckHasNoAnswerOfItsOwn) {
    const std::vector<std::string> requests(std::begin(IAppDeployment::InterfaceNameTable),
                                            std::end(IAppDeployment::InterfaceNameTable));
    EXPECT_EQ((std::vector<std::string>{"IAppDeployment", "logon", "addPackage", "removePackage", "installPackage",
                                        "cancelPackage", "uninstallPackage", "getPackageList", "getPackage",
                                        "setPackageStatus", "getPackageStatus", "installPackageRecheck",
                                        "getBAXVersion"}),
              requests);
    const std::vector<std::string> answers(std::begin(IAppDeploymentResp::InterfaceNameTable),
                                           std::end(IAppDeploymentResp::InterfaceNameTable));
    EXPECT_EQ((std::vector<std::string>{"IAppDeploymentResp", "logonResp", "addPackageResp", "removePackageResp",
                                        "installPackageResp", "cancelPackageResp", "uninstallPackageResp",
                                        "getPackageListResp", "getPackageResp", "setPackageStatusResp",
                                        "getPackageStatusResp", "getBAXVersionResp"}),
              answers);

    ACE_Unbounded_Set<tranzo::Call*> prototypes;
    IAppDeployment::registerPrototypes(prototypes);
    std::vector<std::string> prototypeNames;
    for (tranzo::Call* call : prototypes) {
        prototypeNames.push_back(call->getName().c_str());
        delete call;
    }
    EXPECT_EQ(std::vector<std::string>(requests.begin() + 1, requests.end()), prototypeNames);
}

TEST(DeploymentListWireTest, AnAppListEntryCarriesItsSpareTextAfterTheSize) {
    AppDplList list;
    list.append(appEntry());
    const VorErrorInfo success;
    const std::string body = bodyOf(IAppDeploymentResp::getPackageListResp_Call(&success, &list));
    const std::string expected = spaceless(
        "01 ?????? 00000000 01000000"
        " 02000000 7000 ???? 02000000 7400 ???? 03000000 2f4100 ?? 02000000 7500 ????"
        " 06000000 662e7a697000 ???? 07000000 01000000 00 ?????? 04030201");
    EXPECT_TRUE(interfacetest::matchesPattern(expected, hexOf(body))) << hexOf(body);

    IAppDeploymentResp::getPackageListResp_Call received;
    ASSERT_EQ(0, received.unmarshal(bodyBlock(body).get()));
    ASSERT_EQ(0, received.getStatus());
    const AppDplList* read = received.argument<1>().get();
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(1, read->getCount());
    const AppDplEntry* entry = read->getEntry(0);
    EXPECT_EQ("p|t|/A|u|f.zip||7|16909060",
              std::string(entry->packageName.c_str()) + "|" + entry->packageType.c_str() + "|" +
                  entry->consumerId.c_str() + "|" + entry->owner.c_str() + "|" + entry->fileName.c_str() + "|" +
                  entry->spare.c_str() + "|" + std::to_string(entry->size) + "|" + std::to_string(entry->timeAdded));
    EXPECT_EQ(nullptr, read->getEntry(1));
    EXPECT_EQ(nullptr, read->getEntry(-1));
}

TEST(DeploymentListWireTest, AnEmptyStatusListIsTheCountZeroAndArrivesAsAList) {
    DplStatusList empty;
    const VorErrorInfo success;
    const std::string body = bodyOf(IAppDeploymentResp::getPackageStatusResp_Call(&success, &empty));
    EXPECT_TRUE(interfacetest::matchesPattern(spaceless("01 ?????? 00000000 00000000"), hexOf(body))) << hexOf(body);

    IAppDeploymentResp::getPackageStatusResp_Call received;
    ASSERT_EQ(0, received.unmarshal(bodyBlock(body).get()));
    EXPECT_EQ(0, received.getStatus());
    ASSERT_NE(nullptr, received.argument<1>().get());
    EXPECT_EQ(0, received.argument<1>()->getCount());
}

TEST(DeploymentListWireTest, ACountLargerThanTheEntriesKeepsThosePresentAndFailsTheList) {
    DplStatusList two;
    two.append("h1", "", 7);
    two.append("h2", "failed", 9);
    const VorErrorInfo success;
    std::string body = bodyOf(IAppDeploymentResp::getPackageStatusResp_Call(&success, &two));
    // Claim three entries: the count sits after the flag, its padding and the error code.
    body[8] = 3;

    IAppDeploymentResp::getPackageStatusResp_Call received;
    received.unmarshal(bodyBlock(body).get());
    EXPECT_EQ(-2, received.getStatus());  // the list, the second argument, failed
    const DplStatusList* read = received.argument<1>().get();
    ASSERT_NE(nullptr, read);
    ASSERT_EQ(2, read->getCount());
    EXPECT_EQ("h2", std::string(read->getEntry(1)->hostName.c_str()));
    EXPECT_EQ("failed", std::string(read->getEntry(1)->text.c_str()));
    EXPECT_EQ("ERROR", std::string(read->getStateName(1).c_str()));

    // A cut inside the second entry keeps only the first.
    IAppDeploymentResp::getPackageStatusResp_Call cut;
    cut.unmarshal(bodyBlock(bodyOf(IAppDeploymentResp::getPackageStatusResp_Call(&success, &two)).substr(0, 36)).get());
    EXPECT_EQ(-2, cut.getStatus());
    ASSERT_NE(nullptr, cut.argument<1>().get());
    EXPECT_EQ(1, cut.argument<1>()->getCount());
}

TEST(DeploymentListWireTest, StateNamesFollowTheHostStatesAndAreEmptyOutsideThem) {
    const struct {
        ACE_CDR::ULong state;
        const char* name;
    } cases[] = {{0, ""},           {1, "NOT STARTED"}, {2, "ALLOCATING"}, {3, "ALLOCATED"},
                 {4, "WAITING"},    {5, "DOWNLOADING"}, {6, "RUNNING"},    {7, "INSTALLED"},
                 {8, "UNINSTALLED"}, {9, "ERROR"},      {10, "CANCELLED"}, {11, ""}};
    for (const auto& c : cases) EXPECT_STREQ(c.name, DplStatusList::stateName(c.state)) << c.state;
    DplStatusList list;
    EXPECT_EQ("", std::string(list.getStateName(0).c_str()));
}

class DeploymentSenderTest : public ::testing::Test {
protected:
    void TearDown() override { sender->destroy(); }

    IAppDeploymentRespClient* sender = new IAppDeploymentRespClient(nullptr);
    const VorErrorInfo success;
    const ACE_CString text{"t"};
    ACE_Message_Block data{size_t(1)};
    AppDplList applications;
    DplStatusList states;
    const VorVersion emptyVersion;
};

TEST_F(DeploymentSenderTest, TheFirstMissingRequiredArgumentIsReportedAndNothingIsSent) {
    const struct {
        const char* name;
        std::function<int(IAppDeploymentRespClient&)> send;
    } cases[] = {
        {"applicationList", [&](IAppDeploymentRespClient& s) { return s.getPackageListResp(&success, nullptr); }},
        {"error", [&](IAppDeploymentRespClient& s) { return s.addPackageResp(nullptr); }},
        {"responseUser", [&](IAppDeploymentRespClient& s) { return s.logonResp(&success, &text, nullptr); }},
        {"packageFileName",
         [&](IAppDeploymentRespClient& s) { return s.getPackageResp(&success, &text, nullptr, nullptr, nullptr); }},
        {"list", [&](IAppDeploymentRespClient& s) { return s.getPackageStatusResp(&success, nullptr); }},
        {"ankVersion", [&](IAppDeploymentRespClient& s) { return s.getBAXVersionResp(&success, nullptr, 1); }},
    };
    for (const auto& c : cases) {
        coretest::LogCollector log(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
        EXPECT_EQ(-1, c.send(*sender)) << c.name;
        const auto lines = log.lines();
        ASSERT_EQ(1u, lines.size()) << c.name;
        EXPECT_EQ(0u, lines[0].message.find(std::string("VOR_ASSERT: <") + c.name +
                                            " != 0> failed File: IAppDeploymentRespClient Line: "))
            << lines[0].message;
    }
}

TEST_F(DeploymentSenderTest, CompleteAnswersPassTheChecksAndWithoutAProxyAreMinusNine) {
    const std::function<int()> calls[] = {
        [&] { return sender->logonResp(&success, &text, &text); },
        [&] { return sender->addPackageResp(&success); },
        [&] { return sender->removePackageResp(&success); },
        [&] { return sender->installPackageResp(&success); },
        [&] { return sender->cancelPackageResp(&success); },
        [&] { return sender->uninstallPackageResp(&success); },
        [&] { return sender->getPackageListResp(&success, &applications); },
        [&] { return sender->getPackageResp(&success, &text, &text, &data, &applications); },
        [&] { return sender->setPackageStatusResp(&success); },
        [&] { return sender->getPackageStatusResp(&success, &states); },
        // An empty version record is a record: it is sent.
        [&] { return sender->getBAXVersionResp(&success, &emptyVersion, 0); },
    };
    coretest::LogCollector log(log4cxx::Logger::getRootLogger(), log4cxx::Level::getError());
    for (const auto& call : calls) EXPECT_EQ(-9, call());
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
