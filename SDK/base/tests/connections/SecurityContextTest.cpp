#include "SDK/base/api/ApiManagers.h"
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/connections/ClientSecurityContext.h"
#include "SDK/base/tests/support/ConnectionTestSupport.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/tests/connections/ScriptedGuard.h"

#include "testing/LogCollector.h"

#include <gtest/gtest.h>

namespace {

using kelo::ClientSecurityContext;
using testing_util::LogCollector;

const int32_t CLIENT_START_FAILED = static_cast<int32_t>(0x91015F9F);

// A bound context of the callback (null for none), released when it goes.
struct Context {
    explicit Context(kelo::IConnectionSecurityCallback* callback)
        : object(new ClientSecurityContext(callback, "app1", kelo::ApiManagers::process())) {}
    ~Context() {
        object->unbind();
        object->Release();
    }
    ClientSecurityContext* object;
};

// What the library answers decides; a credential the callback refuses or
// cannot give fails the token with 0x91015F9F, and says why at ERROR.
TEST(SecurityContextTest, TokensAsTheLibraryAndTheCallbackAnswer) {
    const struct {
        const char* what;
        int libraryResult;
        int32_t failKind;
        int32_t throwKind;
        int32_t expected;
        const char* logger;
        const char* logged;
    } cases[] = {
        {"library 0", 0, 0, 0, 0, nullptr, nullptr},
        {"library 1", 1, 0, 0, 0, nullptr, nullptr},
        {"library 12", 12, 0, 0, 0, nullptr, nullptr},
        {"library 10", 10, 0, 0, CLIENT_START_FAILED, "api.base.KeloSecurityWrapper", "(0x91015f9f:1, 17, 90015)"},
        {"library 11", 11, 0, 0, CLIENT_START_FAILED, "api.base.KeloSecurityWrapper", "(0x91015f9f:1, 17, 90015)"},
        {"password refused", 0, 3, 0, CLIENT_START_FAILED, "api.base.ClientSecurityContext",
         "delegateSecurityCallback(3) answered -1 {(0x86004e80:1, 6, 20096)"},
        {"callback throws", 0, 0, 1, CLIENT_START_FAILED, "api.base.ClientSecurityContext",
         "delegateSecurityCallback for application app1 {(0x86004e81:1, 6, 20097)"},
    };
    for (const auto& c : cases) {
        scripted_guard::startResult = c.libraryResult;
        kelo_test::CredentialCallback callback("alice", "alice-pw");
        if (c.failKind) callback.failKind(c.failKind, -1);
        if (c.throwKind) callback.throwKind(c.throwKind);
        LogCollector log(c.logger ? c.logger : "api.base", log4cxx::Level::getError());
        Context context(&callback);
        context.object->bind();
        EXPECT_EQ((std::vector<int32_t>{1, 3, 2, 4}), scripted_guard::registeredIds()) << c.what;
        void* token = nullptr;
        int32_t length = 0;
        const kelo_test::ErrorView raised = kelo_test::raisedBy([&] { context.object->getToken(&token, &length); });
        EXPECT_EQ(c.expected, raised.code) << c.what << ": " << raised.description;
        if (c.expected == 0) {
            EXPECT_EQ("scripted-token", std::string(static_cast<char*>(token), static_cast<size_t>(length)));
            context.object->freeToken(&token, length);
            EXPECT_EQ(nullptr, token);
        } else {
            EXPECT_TRUE(log.waitFor("ERROR", c.logged, nullptr, 0)) << c.what;
        }
    }
    scripted_guard::startResult = 0;
}

// Without a callback the library is never asked: no registration, no token,
// the caller's outputs untouched.
TEST(SecurityContextTest, WithoutACallbackTheLibraryIsNotTouched) {
    const int initialized = scripted_guard::initializeCalls, started = scripted_guard::startCalls,
              finalized = scripted_guard::finalizeCalls;
    {
        Context context(nullptr);
        context.object->bind();
        EXPECT_EQ(0u, context.object->getInternalContext());
        void* token = reinterpret_cast<void*>(0x1);
        int32_t length = 99;
        context.object->getToken(&token, &length);
        EXPECT_EQ(reinterpret_cast<void*>(0x1), token);
        EXPECT_EQ(99, length);
        context.object->unbind();
    }
    EXPECT_EQ(initialized, scripted_guard::initializeCalls.load());
    EXPECT_EQ(started, scripted_guard::startCalls.load());
    EXPECT_EQ(finalized, scripted_guard::finalizeCalls.load());
}

// A connection's close forgets the callback: the handle goes back once, and
// later tokens are not made.
TEST(SecurityContextTest, AnInvalidatedCallbackMakesNoMoreTokens) {
    kelo_test::CredentialCallback callback("alice", "alice-pw");
    Context context(&callback);
    context.object->bind();
    EXPECT_NE(0u, context.object->getInternalContext());
    const int started = scripted_guard::startCalls, finalized = scripted_guard::finalizeCalls;
    context.object->invalidateCallback();
    context.object->invalidateCallback();
    EXPECT_EQ(finalized + 1, scripted_guard::finalizeCalls.load());
    EXPECT_EQ(0u, context.object->getInternalContext());
    void* token = reinterpret_cast<void*>(0x1);
    int32_t length = 5;
    context.object->getToken(&token, &length);
    EXPECT_EQ(reinterpret_cast<void*>(0x1), token);
    EXPECT_EQ(5, length);
    EXPECT_EQ(started, scripted_guard::startCalls.load());
    EXPECT_TRUE(callback.asked().empty());
}

// A token taken before the connection's close gives the handle back stays
// whole until it is freed: a reconnection may still be marshalling it.
TEST(SecurityContextTest, ATokenOutlivesTheHandleItCameFrom) {
    kelo_test::CredentialCallback callback("alice", "alice-pw");
    Context context(&callback);
    context.object->bind();
    void* token = nullptr;
    int32_t length = 0;
    context.object->getToken(&token, &length);
    const int finalized = scripted_guard::finalizeCalls;
    context.object->invalidateCallback();
    ASSERT_EQ(finalized + 1, scripted_guard::finalizeCalls.load());
    ASSERT_NE(nullptr, token);
    EXPECT_EQ("scripted-token", std::string(static_cast<char*>(token), static_cast<size_t>(length)));
    context.object->freeToken(&token, length);
    EXPECT_EQ(nullptr, token);
}

// freeToken without a pointer does nothing at all: with the API down it
// does not even ask for the security manager, which a pointer would.
TEST(SecurityContextTest, FreeTokenWithoutAPointerNeedsNoManager) {
    Context context(nullptr);
    ASSERT_EQ(0, keloUninitialize());
    EXPECT_EQ(0, kelo_test::raisedBy([&] { context.object->freeToken(nullptr, 0); }).code);
    void* token = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(kelo::KELO_E_API_NOT_INITIALIZED,
              kelo_test::raisedBy([&] { context.object->freeToken(&token, 0); }).code);
    ASSERT_EQ(0, keloInitialize());
}

}  // namespace
