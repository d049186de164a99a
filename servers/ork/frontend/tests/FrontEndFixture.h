#ifndef SERVERS_ORK_FRONTEND_TESTS_FRONTENDFIXTURE_H
#define SERVERS_ORK_FRONTEND_TESTS_FRONTENDFIXTURE_H

// The client front end in the test's own process, listening on a free
// loopback port: without a director, serving the application "app", with
// tokens "key-u1" and "key-u2" standing for the users u1 and u2.

#include "servers/ork/arm/ARMManager.h"
#include "servers/ork/boundary/tests/BoundaryTestDoubles.h"
#include "servers/ork/tests/RecordingResManager.h"
#include "servers/ork/frontend/tests/ClientSide.h"
#include "servers/ork/frontend/Connection.h"
#include "servers/ork/frontend/ConnectionMngr.h"
#include "servers/ork/frontend/ConnectionTable.h"
#include "testing/FreePort.h"
#include "messaging/core/IODriver.h"
#include "base/KeloI18n.h"
#include "servers/ork/frontend/OrkFrontEnd.h"
#include "servers/ork/frontend/director/OrkLumConnector.h"
#include "base/VorException.h"

#include <ace/Message_Block.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace orktest {

// The refusal of the token double (not a catalogue id: the front end passes
// the check's error on as it is).
const int32_t TEST_TOKEN_REFUSED = static_cast<int32_t>(0x89fff101);

class TokenTable : public frontend::TokenCheck {
public:
    explicit TokenTable(std::map<std::string, std::string> users) : users_(std::move(users)) {}
    int32_t check(const ACE_Message_Block* token, ACE_CString& user) override {
        const std::string text = token ? std::string(token->rd_ptr(), token->length()) : std::string();
        auto found = users_.find(text);
        if (found != users_.end()) {
            user = found->second.c_str();
            return 0;
        }
        vor::setLastError(new VorErrorInfo(TEST_TOKEN_REFUSED, "test", "", "", {}));
        return TEST_TOKEN_REFUSED;
    }

private:
    std::map<std::string, std::string> users_;
};

class FrontEndFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KeloI18n::instance()->init(0, nullptr); }

    void SetUp() override {
        // The broker and the resource managers register with the process's boundary manager.
        boundary_test::processManager();
        ASSERT_EQ(0, tranzo::init(2, nullptr, nullptr, nullptr));
        io = create_IO_Driver(0, nullptr, nullptr, nullptr);
        port = testing_util::freeLoopbackPort();
        setRules(true);
        frontEnd->init(("127.0.0.1:" + std::to_string(port)).c_str(), io);
        frontEnd->startup();
    }

    void TearDown() override {
        clients.clear();
        std::vector<ACE_CString> ids;
        frontend::ConnectionTable::instance()->forEach(
            [&](frontend::Connection& connection) { ids.push_back(connection.getId()); });
        for (const ACE_CString& id : ids) frontend::ConnectionMngr::removeConnection(id);
        frontEnd->cleanup();
        ARMManager::instance()->cleanup();
        applicationsEnded();
        frontend::OrkFrontEnd::setGuidMaker(nullptr);
        // The driver's end aborts what its channels still have under way and
        // delivers every callback still due before it returns.
        tranzo::fini();
    }

    // Runs once the resource managers have shut down, before the driver ends.
    virtual void applicationsEnded() {}

    void setRules(bool standalone, std::shared_ptr<const frontend::PeerCheck> peers = nullptr) {
        frontend::ServingRules rules;
        rules.standalone = standalone;
        rules.application = "app";
        rules.tokens = std::make_shared<TokenTable>(std::map<std::string, std::string>{{"key-u1", "u1"},
                                                                                       {"key-u2", "u2"}});
        if (peers) rules.peers = peers;
        if (!standalone) rules.director = OrkLumConnector::instance();
        frontEnd->setRules(rules);
        ARMManager::instance()->setServingRules(standalone, rules.application);
    }

    // A new client of the listener under that name, kept until the test ends.
    TestClient& client(const std::string& name = "client") {
        clients.emplace_back(new TestClient(io, port, name));
        EXPECT_TRUE(clients.back()->connected());
        return *clients.back();
    }

    orktest::RecordingResManager xrm;
    frontend::OrkFrontEnd* frontEnd = frontend::OrkFrontEnd::instance();
    tranzo::IODriver* io = nullptr;
    int port = 0;
    std::vector<std::unique_ptr<TestClient>> clients;
};

}  // namespace orktest

#endif
