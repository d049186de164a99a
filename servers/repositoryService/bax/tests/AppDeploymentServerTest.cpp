// The IAppDeployment servant on a recording channel (no worker runs): the
// requests it refuses before queuing, their failure audits, the version
// exchange, and what a broken connection does to the host it reported.
#include "servers/repositoryService/bax/deployment/AppDeploymentServer.h"
#include "servers/repositoryService/bax/storage/AuditLog.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "messaging/tests/CallTestSupport.h"
#include "interfaces/tests/CallTestUtil.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/repositoryService/bax/RepositoryService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using corvCDRMarshal::Owned;
using interfacetest::bodyBlock;
using interfacetest::bytesOf;

Owned<ACE_CString> appDeploymentServerTestText(const char* value) { return Owned<ACE_CString>(new ACE_CString(value)); }

std::string catalogue(int32_t id, const vor::ArgList& arguments = {}) {
    return vor::formatMessageArgs(id, arguments).c_str();
}

class AppDeploymentServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    void SetUp() override {
        proxy = new IAppDeploymentRespProxy("IAppDeploymentResp", &channel);
        server = new AppDeploymentServer(nullptr, &service);
        server->setClient(new IAppDeploymentRespClient(proxy));
    }
    void TearDown() override {
        for (const auto& sent : channel.sent) sent.handler->send_CB(sent.act, 0, &channel);
        if (server) server->destroy();
    }

    template <class Call>
    std::unique_ptr<Call> answer(size_t index) {
        EXPECT_LT(index, channel.sent.size());
        if (index >= channel.sent.size()) return nullptr;
        EXPECT_EQ(std::string("IAppDeploymentResp::") + Call::methodName, channel.sent[index].type);
        std::unique_ptr<Call> call(new Call());
        EXPECT_EQ(0, call->unmarshal(bodyBlock(bytesOf(channel.sent[index].body)).get()));
        return call;
    }
    std::vector<std::string> audits() const {
        std::vector<std::string> out;
        for (const auto& line : audit.lines()) out.push_back(line.message);
        return out;
    }
    bool audited(const std::string& record) const {
        for (const std::string& line : audits())
            if (line.find(record) != std::string::npos) return true;
        return false;
    }

    calltest::RecordingChannel channel;
    IAppDeploymentRespProxy* proxy = nullptr;
    RepositoryService service;
    AppDeploymentServer* server = nullptr;
    testing_util::LogCollector audit{bax::AUDIT_LOGGER, log4cxx::Level::getInfo()};
};

// Each refused request gets its own answer with the missing-argument error,
// and the changing ones their failure audit.
TEST_F(AppDeploymentServerTest, AMissingArgumentIsAnsweredAtOnceAndAuditedWhereTheRequestChangesSomething) {
    server->setUserName("alice");
    server->addPackage(appDeploymentServerTestText("calc"), appDeploymentServerTestText("x86"), appDeploymentServerTestText("calc.tgz"), nullptr, 1);
    server->removePackage(appDeploymentServerTestText("calc"), nullptr);
    server->installPackageRecheck(appDeploymentServerTestText("calc"), appDeploymentServerTestText("RG1"), nullptr);
    server->uninstallPackage(appDeploymentServerTestText("calc"), nullptr, appDeploymentServerTestText("hosta"));
    server->cancelPackage(nullptr);
    server->getPackageStatus(nullptr, 0);
    ASSERT_EQ(6u, channel.sent.size());
    EXPECT_EQ(bax::ARGUMENT_MISSING, answer<IAppDeploymentResp::addPackageResp_Call>(0)->argument<0>()->getCode());
    EXPECT_EQ(bax::ARGUMENT_MISSING, answer<IAppDeploymentResp::removePackageResp_Call>(1)->argument<0>()->getCode());
    // The recheck has no answer of its own.
    EXPECT_EQ(bax::ARGUMENT_MISSING, answer<IAppDeploymentResp::installPackageResp_Call>(2)->argument<0>()->getCode());
    EXPECT_EQ(bax::ARGUMENT_MISSING,
              answer<IAppDeploymentResp::uninstallPackageResp_Call>(3)->argument<0>()->getCode());
    EXPECT_EQ(bax::ARGUMENT_MISSING, answer<IAppDeploymentResp::cancelPackageResp_Call>(4)->argument<0>()->getCode());
    auto status = answer<IAppDeploymentResp::getPackageStatusResp_Call>(5);
    EXPECT_EQ(bax::ARGUMENT_MISSING, status->argument<0>()->getCode());
    EXPECT_EQ(0, status->argument<1>()->getCount());

    const std::string missing = catalogue(85011);
    const std::vector<std::string> expected = {
        catalogue(85027, {"alice", "calc", missing.c_str()}),
        catalogue(85029, {"alice", "calc", missing.c_str()}),
        catalogue(85052, {"alice", "calc", "-", missing.c_str()}),
        catalogue(85054, {"alice", "calc", "-", missing.c_str()}),
        catalogue(85056, {"alice", "-", missing.c_str()}),
    };
    ASSERT_EQ(expected.size(), audits().size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(std::string::npos, audits()[i].find(expected[i])) << audits()[i];
}

TEST_F(AppDeploymentServerTest, TheVersionExchangeAnswersTheOrchestrationVersionOnly) {
    server->getBAXVersion(Owned<VorVersion>(new VorVersion(9, 9, 9, "caller")), 5);
    server->getBAXVersion(nullptr, 5);
    auto ok = answer<IAppDeploymentResp::getBAXVersionResp_Call>(0);
    EXPECT_EQ(nullptr, ok->argument<0>());
    EXPECT_NE(9, ok->argument<1>()->getMajor());
    EXPECT_EQ(1, ok->argument<2>());
    auto failed = answer<IAppDeploymentResp::getBAXVersionResp_Call>(1);
    EXPECT_EQ(bax::ARGUMENT_MISSING, failed->argument<0>()->getCode());
    EXPECT_EQ(0, failed->argument<1>()->getMajor());
    EXPECT_EQ(0, failed->argument<2>());
}

// The report is kept on the connection as soon as its arguments pass, so the
// connection's end judges the host by it although no worker ran the report.
TEST_F(AppDeploymentServerTest, TheConnectionsEndFailsTheHostItLastReportedUnfinished) {
    service.createHMElement("calc", "hosta", "ann", nullptr, false);
    service.createHMElement("calc", "hostb", "ann", nullptr, false);
    server->setUserName("alice");
    server->setPackageStatus(nullptr, appDeploymentServerTestText("calc"), appDeploymentServerTestText("hostb"), 7);
    server->setPackageStatus(nullptr, appDeploymentServerTestText("calc"), nullptr, 5);  // refused: the earlier report stays
    server->setPackageStatus(nullptr, appDeploymentServerTestText("calc"), appDeploymentServerTestText("hosta"), 5);
    // The servant detaches at the connection's end; this keeps it for the checks.
    Ref<AppDeploymentServer> kept(server);
    server->complete(-1, nullptr);
    const HMElement record = service.getHostRecord("calc", "hosta");
    EXPECT_EQ(RepositoryService::ERROR, record.state);
    EXPECT_EQ(catalogue(85049, {"calc", "hosta"}), record.text.c_str());
    EXPECT_STREQ("alice", record.userName.c_str());
    EXPECT_EQ(RepositoryService::ALLOCATING, service.getHostRecord("calc", "hostb").state);
    EXPECT_TRUE(audited(catalogue(85052, {"alice", "calc", "hosta", catalogue(85049, {"calc", "hosta"}).c_str()})));
    server = nullptr;
}

}  // namespace
