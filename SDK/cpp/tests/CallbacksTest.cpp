// The session and credential callbacks as kelobase calls them: through
// their first slot, with kelobase's own handle and error objects.
#include "SDK/cpp/tests/KelobaseObjects.h"

#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/cpp/kelo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

const int32_t UNEXPECTED = static_cast<int32_t>(0x80000001u);
const int32_t NO_INTERFACE = static_cast<int32_t>(0x86004E39u);
const int32_t HELD_CODE = static_cast<int32_t>(0x86004E9Fu);

kelo::IException* newError(int32_t code, const char* text) {
    kelo::IException* error = nullptr;
    keloCreateException(code, text, "CallbacksTest", 1, &error);
    return error;
}

// Records what kelobase's calls reach and then does what the case asks.
class RecordingSessionCallback : public kelo::SessionCallback {
public:
    explicit RecordingSessionCallback(std::function<void()> then) : then_(std::move(then)) {}
    void onResponse(kelo::KeloSmartPtr<kelo::TaskOutputHandle>& output) override {
        calls.push_back("onResponse " + output->getId());
        then_();
    }
    void onException(kelo::KeloException& exception) override {
        calls.push_back("onException " + std::to_string(exception.getInternalCode()));
        then_();
    }
    std::vector<std::string> calls;

private:
    std::function<void()> then_;
};

TEST(CallbacksTest, SessionCallbackTurnsEventsIntoCallsAndEveryThrowIntoAResult) {
    kelo::IException* heldError = newError(HELD_CODE, "held by the user");
    enum Item { Handle, Error, NoItem };
    struct Case {
        const char* name;
        int32_t event;
        Item item;
        std::function<void()> userCode;
        int32_t result;
        int32_t lastCode;  // 0: no last exception
        const char* lastText;
        std::vector<std::string> calls;
    } cases[] = {
        {"a result reaches onResponse", 1, Handle, [] {}, 0, 0, "", {"onResponse 7"}},
        {"a KeloException out of onResponse", 1, Handle,
         [] { throw kelo::KeloException(); }, UNEXPECTED, UNEXPECTED, "Unexpected Exception Caught", {"onResponse 7"}},
        {"an int out of onException", 2, Error, [] { throw 5; }, 5, 5, "... no additional details available",
         {"onException " + std::to_string(static_cast<int32_t>(0x86004E20u))}},
        {"a held error out of onException", 2, Error,
         [&] { throw kelo::InterfaceSmartPtr<kelo::IException>(heldError); }, HELD_CODE, HELD_CODE,
         "held by the user", {"onException " + std::to_string(static_cast<int32_t>(0x86004E20u))}},
        // The item's own answer goes back as it came; nothing is added to it.
        {"an item that is no task output handle", 1, Error, [] {}, NO_INTERFACE, 0, nullptr, {}},
        {"an event of no known type", 3, Handle, [] { throw 9; }, 0, 0, "", {}},
        {"no item at all", 1, NoItem, [] {}, static_cast<int32_t>(0x86004E35u), static_cast<int32_t>(0x86004E35u),
         "NULL item passed to SessionCallback::invoke", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cpptest::takeLastError();
        kelo::InterfaceSmartPtr<kelo::IObjectUnknown> item;
        if (c.item == Handle) *&item = cpptest::taskOutputHandle(7, "");
        if (c.item == Error) *&item = newError(static_cast<int32_t>(0x86004E20u), "session failed");
        kelo::IObjectUnknown* items[1] = {item.get()};
        RecordingSessionCallback callback(c.userCode);
        kelo::ISessionCallback* asKelobaseSeesIt = &callback;
        EXPECT_EQ(static_cast<void*>(&callback), static_cast<void*>(asKelobaseSeesIt));

        EXPECT_EQ(c.result, asKelobaseSeesIt->handleEvent(c.event, 1, c.item == NoItem ? nullptr : items));
        EXPECT_EQ(c.calls, callback.calls);
        if (c.item == Error && c.lastCode == HELD_CODE) {
            kelo::IException* last = nullptr;
            ASSERT_EQ(0, keloGetException(&last));
            EXPECT_EQ(heldError, last) << "the user's own error object is the last exception";
            keloSetException(last);
        }
        const cpptest::LastError last = cpptest::takeLastError();
        EXPECT_EQ(c.lastCode, last.code);
        if (c.lastText) {
            EXPECT_EQ(c.lastText, last.description);
        }
    }
    heldError->Release();
}

// Each credential kind reaches its own operation, and the defaults answer nothing.
class RecordingSecurityCallback : public kelo::ConnectionSecurityCallback {
public:
    void onGetUsername(void**, int32_t*) override { calls.push_back("onGetUsername"); }
    void onGetPassword(void**, int32_t*) override { calls.push_back("onGetPassword"); }
    void onGetAuthname(void**, int32_t*) override { calls.push_back("onGetAuthname"); }
    void onGetTtl(void**, int32_t*) override { calls.push_back("onGetTtl"); }
    std::vector<std::string> calls;
};

TEST(CallbacksTest, CredentialKindsReachTheirOperations) {
    const struct {
        int32_t kind;
        std::vector<std::string> calls;
    } cases[] = {{1, {"onGetUsername"}}, {2, {"onGetAuthname"}}, {3, {"onGetPassword"}}, {4, {"onGetTtl"}},
                 {0, {}},                {5, {}},                {7, {}},                {-1, {}}};
    for (const auto& c : cases) {
        RecordingSecurityCallback callback;
        void* buffer = nullptr;
        int32_t length = 0;
        EXPECT_EQ(0, static_cast<kelo::IConnectionSecurityCallback&>(callback).supplyCredential(c.kind, &buffer,
                                                                                               &length))
            << c.kind;
        EXPECT_EQ(c.calls, callback.calls) << c.kind;
    }
}

class ThrowingPassword : public kelo::DefaultSecurityCallback {
public:
    ThrowingPassword() : kelo::DefaultSecurityCallback("alice", "s3cret") {}
    void onGetPassword(void**, int32_t*) override { throw kelo::KeloException(); }
};

TEST(CallbacksTest, DefaultSecurityCallbackAnswersExactBuffers) {
    const char untouched = 'u';
    struct Case {
        const char* user;
        const char* password;
        int32_t kind;
        bool answered;
        std::string value;
    } cases[] = {
        {"alice", "s3cret", 1, true, "alice"}, {"alice", "s3cret", 3, true, "s3cret"}, {"alice", "s3cret", 4, true, "0"},
        {nullptr, nullptr, 1, true, ""},       {nullptr, nullptr, 3, true, ""},         {nullptr, nullptr, 4, true, "0"},
        {"alice", "s3cret", 2, false, ""},     {"alice", "s3cret", 7, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.user ? c.user : "(null)") + " kind " + std::to_string(c.kind));
        kelo::DefaultSecurityCallback callback(c.user, c.password);
        void* buffer = const_cast<char*>(&untouched);
        int32_t length = -7;
        EXPECT_EQ(0, static_cast<kelo::IConnectionSecurityCallback&>(callback).supplyCredential(c.kind, &buffer,
                                                                                               &length));
        if (!c.answered) {
            EXPECT_EQ(&untouched, buffer);
            EXPECT_EQ(-7, length);
            continue;
        }
        ASSERT_NE(&untouched, buffer);
        ASSERT_EQ(static_cast<int32_t>(c.value.size()), length);
        EXPECT_EQ(c.value, std::string(static_cast<const char*>(buffer), static_cast<size_t>(length)));
        kelo::freeSecurityBuffer(buffer);
    }

    cpptest::takeLastError();
    ThrowingPassword throwing;
    void* buffer = nullptr;
    int32_t length = 0;
    EXPECT_EQ(UNEXPECTED, static_cast<kelo::IConnectionSecurityCallback&>(throwing).supplyCredential(3, &buffer, &length));
    const cpptest::LastError last = cpptest::takeLastError();
    EXPECT_EQ(UNEXPECTED, last.code);
    EXPECT_EQ("Unexpected Exception Caught", last.description);
    EXPECT_EQ(nullptr, buffer);
}

}  // namespace
