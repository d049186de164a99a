#ifndef SDK_JAVA_NATIVE_TESTS_SERVICEFAKES_H
#define SDK_JAVA_NATIVE_TESTS_SERVICEFAKES_H

// Counting stand-ins of the service driver's contexts.
#include "SDK/java/native/tests/ClientFakes.h"
#include "SDK/base/public/IServiceContext.h"
#include "SDK/base/public/ISessionContext.h"
#include "SDK/base/public/ITaskContext.h"

namespace jtest {

class FakeServiceContext : public kelo::IServiceContext2, public FakeCounted<FakeServiceContext> {
public:
    int32_t QueryInterface(const char* iid, void** out) override {
        return answer(iid, out,
                      {{__uuidofIServiceContext2(), static_cast<kelo::IServiceContext2*>(this)},
                       {__uuidofIServiceContext(), static_cast<kelo::IServiceContext*>(this)}});
    }
    int32_t getServiceName(const char** name) override {
        *name = "svc";
        return 0;
    }
    int32_t getLastInterruptEvent(int32_t* kind, int32_t* timeout) override {
        *kind = interruptKind;
        *timeout = 30;
        return 0;
    }
    int32_t setControlCode(int32_t code) override {
        controlCode = code;
        return 0;
    }
    int32_t getApplicationName(const char** name) override {
        *name = "app1";
        return 0;
    }
    int32_t getConsumerId(const char** id) override {
        *id = nullptr;
        return 0;
    }
    int32_t getDeployDirectory(const char** directory) override {
        *directory = nullptr;
        return 0;
    }
    int32_t getLogDirectory(const char** directory) override {
        *directory = nullptr;
        return 0;
    }
    int32_t interruptKind = 1;
    int32_t controlCode = 0;
};

class FakeSessionContext : public kelo::ISessionContext, public FakeCounted<FakeSessionContext> {
public:
    int32_t QueryInterface(const char* iid, void** out) override {
        return answer(iid, out, {{__uuidofISessionContext(), static_cast<kelo::ISessionContext*>(this)}});
    }
    int32_t getSessionId(const char** id) override {
        *id = "4711";
        return 0;
    }
    int32_t getCommonData(kelo::IInputStream** out) override {
        *out = inputStreamOver(commonData);
        return 0;
    }
    int32_t discardCommonData() override { return 0; }
    std::string commonData;
};

class FakeTaskContext : public kelo::ITaskContext, public FakeCounted<FakeTaskContext> {
public:
    int32_t QueryInterface(const char* iid, void** out) override {
        return answer(iid, out, {{__uuidofITaskContext(), static_cast<kelo::ITaskContext*>(this)}});
    }
    int32_t getSessionId(const char** id) override {
        *id = "4711";
        return 0;
    }
    int32_t getTaskId(const char** id) override {
        *id = "9";
        return 0;
    }
    int32_t setOutputMessage(kelo::IObjectUnknown* message) override {
        kelo::IOutputStream* stream = nullptr;
        message->QueryInterface(__uuidofIOutputStream(), reinterpret_cast<void**>(&stream));
        output = bodyOf(stream);
        stream->Release();
        return 0;
    }
    int32_t getInputMessage(kelo::IInputStream** out) override {
        *out = inputStreamOver(input);
        return 0;
    }
    int32_t discardTaskInput() override { return 0; }
    std::string input;
    std::string output;
};

}  // namespace jtest

#endif
