#include "SDK/base/tests/sessions/SessionTestSupport.h"

#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/streams/StreamAllocation.h"

#include "testing/GuardUsers.h"

namespace kelo_test {

SessionFixture::SessionFixture() {
    EXPECT_TRUE(testing_util::addGuardUser(KELOGUARD, stack_.path(), "alice", "alice-pw"));
    manager_.reset(new StandIn("manager"));
    director_.reset(new StandIn("director", manager_->address(), 0, {{"KELO_HOME", stack_.path()}}));
    configuration_.reset(new ApiConfiguration({{"APIDEBUG_BYPASS_RUD", "true"},
                                               {"LUM_HOST", "127.0.0.1"},
                                               {"LUM_PORT", std::to_string(director_->port())}}));
    kelo::IObjectUnknown* connection = nullptr;
    EXPECT_EQ(0, keloConnectToCluster("", "app1", nullptr, &alice_, nullptr, &connection));
    if (connection) {
        held_.emplace_back(connection);
        connection->Release();
        connection_ = dynamic_cast<kelo::BaseConnection*>(connection);
    }
}

SessionFixture::~SessionFixture() {
    if (connection_) connection_->close(-1, -1);
}

int32_t SessionFixture::create(uint32_t flags, kelo::ISessionCallback* callback, kelo::BaseSession** made,
                               const std::string& name, kelo::IObjectUnknown* attributes,
                               kelo::IOutputStream* commonData) {
    kelo::InterfaceSmartPtr<kelo::IOutputStream> common(commonData);
    if (!common) { EXPECT_EQ(0, kelo::ikeloAllocateOutputStream(&common)); }
    kelo::IObjectUnknown* session = nullptr;
    const int32_t result = connection_->createSession(name.c_str(), "type1", flags, callback, common.get(), attributes,
                                                      &session);
    if (session) {
        held_.emplace_back(session);
        session->Release();
    }
    if (made) *made = sessionOf(session);
    return result;
}

int32_t SessionFixture::open(const char* id, uint32_t flags, kelo::BaseSession** made) {
    kelo::IObjectUnknown* session = nullptr;
    const int32_t result = connection_->openSession(id, -1, flags, nullptr, &session);
    if (session) {
        held_.emplace_back(session);
        session->Release();
    }
    if (made) *made = sessionOf(session);
    return result;
}

kelo::InterfaceSmartPtr<kelo::IObjectUnknown> SessionFixture::message(int32_t value) {
    kelo::InterfaceSmartPtr<kelo::IOutputStream> stream;
    EXPECT_EQ(0, kelo::ikeloAllocateOutputStream(&stream));
    EXPECT_EQ(0, stream->write(&value, 1, 0));
    return kelo::InterfaceSmartPtr<kelo::IObjectUnknown>(stream.get());
}

}  // namespace kelo_test
