// The IRepository servant on a recording channel (no worker runs): what it
// answers at once, the version exchange, the stop request's peer rule, and
// the requests it refuses before queuing anything.
#include "servers/repositoryService/bax/storage/AuditLog.h"
#include "servers/repositoryService/bax/BaxErrors.h"
#include "messaging/tests/CallTestSupport.h"
#include "interfaces/tests/CallTestUtil.h"
#include "base/KeloI18n.h"
#include "testing/LogCollector.h"
#include "servers/repositoryService/bax/modules/RepositoryServer.h"
#include "servers/repositoryService/bax/RepositoryService.h"

#include <ace/Auto_Event.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using corvCDRMarshal::Owned;
using interfacetest::bodyBlock;
using interfacetest::bytesOf;

Owned<ACE_CString> repositoryServerTestText(const char* value) { return Owned<ACE_CString>(new ACE_CString(value)); }
Owned<VorVersion> version(int32_t major, int32_t minor) {
    return Owned<VorVersion>(new VorVersion(major, minor, 9, "caller"));
}

class RepositoryServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }
    void SetUp() override {
        proxy = new IRepositoryRespProxy("IRepositoryResp", &channel);
        server = new RepositoryServer(nullptr, &service);
        server->setClient(new IRepositoryRespClient(proxy));
    }
    void TearDown() override {
        // Completes every recorded send, as the channel would, freeing its call.
        for (const auto& sent : channel.sent) sent.handler->send_CB(sent.act, 0, &channel);
        server->destroy();
        service.setStopEvent(nullptr);
    }

    // The answers sent so far, received as the client would read them.
    template <class Call>
    std::unique_ptr<Call> answer(size_t index) {
        EXPECT_LT(index, channel.sent.size());
        if (index >= channel.sent.size()) return nullptr;
        EXPECT_EQ(std::string("IRepositoryResp::") + Call::methodName, channel.sent[index].type);
        std::unique_ptr<Call> call(new Call());
        EXPECT_EQ(0, call->unmarshal(bodyBlock(bytesOf(channel.sent[index].body)).get()));
        return call;
    }

    calltest::RecordingChannel channel;
    IRepositoryRespProxy* proxy = nullptr;
    RepositoryService service;
    RepositoryServer* server = nullptr;
    testing_util::LogCollector audit{bax::AUDIT_LOGGER, log4cxx::Level::getInfo()};
};

TEST_F(RepositoryServerTest, TheVersionExchangeAnswersFourWhateverTheCallerSends) {
    server->getBAXVersion(version(1, 2), version(7, 7), 0);
    server->getBAXVersion(version(9, 0), version(0, 0), 42);
    ASSERT_EQ(2u, channel.sent.size());
    for (size_t i = 0; i < 2; ++i) {
        auto call = answer<IRepositoryResp::getBAXVersionResp_Call>(i);
        EXPECT_EQ(nullptr, call->argument<0>());  // success: code 0 arrives as no error
        ASSERT_NE(nullptr, call->argument<1>());
        EXPECT_EQ(4, call->argument<1>()->getMajor());
        EXPECT_EQ(0, call->argument<1>()->getMinor());
        EXPECT_EQ(0, call->argument<1>()->getPatch());
        EXPECT_STREQ("", call->argument<1>()->getInfo().c_str());
        ASSERT_NE(nullptr, call->argument<2>());
        EXPECT_EQ(1, call->argument<3>());
    }
}

TEST_F(RepositoryServerTest, AMissingVersionRecordIsAnsweredWithTheMissingArgumentErrorAndNoAudit) {
    server->getBAXVersion(nullptr, version(1, 0), 1);
    auto call = answer<IRepositoryResp::getBAXVersionResp_Call>(0);
    ASSERT_NE(nullptr, call->argument<0>());
    EXPECT_EQ(bax::ARGUMENT_MISSING, call->argument<0>()->getCode());
    EXPECT_EQ(0, call->argument<1>()->getMajor());
    EXPECT_EQ(0, call->argument<2>()->getMajor());
    EXPECT_EQ(0, call->argument<3>());
    EXPECT_TRUE(audit.lines().empty());
}

// A connection that has not logged on gets nothing done: every queued
// request but logon is answered at once with 85025 and empty values.
TEST_F(RepositoryServerTest, RequestsBeforeALogOnAreRefusedAtOnce) {
    ACE_Message_Block* data = new ACE_Message_Block(size_t(1));
    data->copy("x", 1);
    server->addModule(repositoryServerTestText("calc"), repositoryServerTestText("calc.zip"), Owned<ACE_Message_Block>(data), 1);
    server->removeModule(repositoryServerTestText("calc"));
    server->getModuleList();
    server->getModule(repositoryServerTestText("calc"), repositoryServerTestText("1"), repositoryServerTestText("/A"));
    server->linkModuleApplication(repositoryServerTestText("Risk"), repositoryServerTestText("calc"), 1);
    ASSERT_EQ(5u, channel.sent.size());
    auto add = answer<IRepositoryResp::addModuleResp_Call>(0);
    EXPECT_EQ(bax::LOGON_REFUSED, add->argument<0>()->getCode());
    EXPECT_STREQ("", add->argument<1>()->c_str());
    EXPECT_EQ(bax::LOGON_REFUSED, answer<IRepositoryResp::removeModuleResp_Call>(1)->argument<0>()->getCode());
    auto list = answer<IRepositoryResp::getModuleListResp_Call>(2);
    EXPECT_EQ(bax::LOGON_REFUSED, list->argument<0>()->getCode());
    EXPECT_EQ(0, list->argument<1>()->getCount());
    auto get = answer<IRepositoryResp::getModuleResp_Call>(3);
    EXPECT_EQ(bax::LOGON_REFUSED, get->argument<0>()->getCode());
    EXPECT_EQ(0u, get->argument<3>()->length());
    EXPECT_EQ(bax::LOGON_REFUSED,
              answer<IRepositoryResp::linkModuleApplicationResp_Call>(4)->argument<0>()->getCode());
    // Refused adds and removes are audited as failures.
    ASSERT_EQ(2u, audit.lines().size());
    const ACE_CString refused = vor::formatMessageArgs(85025, {});
    EXPECT_NE(std::string::npos,
              audit.lines()[0].message.find(vor::formatMessageArgs(85027, {"-", "calc", refused}).c_str()))
        << audit.lines()[0].message;
    EXPECT_NE(std::string::npos,
              audit.lines()[1].message.find(vor::formatMessageArgs(85029, {"-", "calc", refused}).c_str()));
}

TEST_F(RepositoryServerTest, AMissingArgumentIsAnsweredWithEmptyValuesAndNothingIsQueued) {
    server->setUserName("alice");
    server->getModule(repositoryServerTestText("calc"), nullptr, repositoryServerTestText("/A"));
    server->logon(repositoryServerTestText("token"), nullptr);
    auto get = answer<IRepositoryResp::getModuleResp_Call>(0);
    EXPECT_EQ(bax::ARGUMENT_MISSING, get->argument<0>()->getCode());
    EXPECT_STREQ("", get->argument<1>()->c_str());
    EXPECT_STREQ("", get->argument<2>()->c_str());
    EXPECT_EQ(0, get->argument<4>()->getCount());
    auto logon = answer<IRepositoryResp::logonResp_Call>(1);
    EXPECT_EQ(bax::ARGUMENT_MISSING, logon->argument<0>()->getCode());
    // A log-on that was not queued records nothing on the connection.
    EXPECT_STREQ("", server->getConsumerId().c_str());
    EXPECT_TRUE(audit.lines().empty());
}

TEST_F(RepositoryServerTest, OnlyAnAdmittedPeerStopsTheServiceAndNothingIsAnswered) {
    ACE_Auto_Event stop;
    service.setStopEvent(&stop);
    testing_util::LogCollector log("bax.repositoryServer", log4cxx::Level::getWarn());
    server->setStopAllowed(false, "10.1.2.3:4567");
    server->shutdownBAX(repositoryServerTestText("dummy"));
    ACE_Time_Value now(0);
    EXPECT_NE(0, stop.wait(&now, 0));
    ASSERT_EQ(1u, log.lines().size());
    EXPECT_NE(std::string::npos, log.lines()[0].message.find("A stop request from 10.1.2.3:4567 is ignored"));

    server->setStopAllowed(true, "127.0.0.1:4567");
    server->shutdownBAX(repositoryServerTestText("anything"));
    EXPECT_EQ(0, stop.wait(&now, 0));
    EXPECT_TRUE(channel.sent.empty());
}

}  // namespace
