#ifndef SDK_JAVA_NATIVE_TESTS_CLIENTFAKES_H
#define SDK_JAVA_NATIVE_TESTS_CLIENTFAKES_H

// Recording stand-ins of kelobase's client objects, for the natives' tests:
// each records what it was given and answers as the test set it up. They
// start with the test's own reference and are never deleted by a Release,
// so a test can read their counts afterwards.
#include "SDK/base/public/IConnection.h"
#include "SDK/base/public/IEnumItems.h"
#include "SDK/base/public/INamedAttributes.h"
#include "SDK/base/public/ISession.h"
#include "SDK/base/public/ITaskHandles.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/java/native/tests/KelobaseInternals.h"

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace jtest {

// Sets a new error object as the thread's last one and returns its code.
inline int32_t fail(int32_t code, const char* description) {
    kelo::IException* error = nullptr;
    keloCreateException(code, description, "fake", 0, &error);
    keloSetException(error);
    return code;
}

template <class Self>
class FakeCounted : public virtual kelo::IObjectUnknown {
public:
    int32_t AddRef() override { return ++refs; }
    int32_t Release() override { return --refs; }
    std::atomic<int> refs{1};

protected:
    // Answers the ids of the interfaces given, each with the pointer to give.
    int32_t answer(const char* iid, void** out, std::initializer_list<std::pair<const char*, void*>> known) {
        for (const auto& entry : known)
            if (std::strcmp(iid, entry.first) == 0) {
                *out = entry.second;
                AddRef();
                return 0;
            }
        *out = nullptr;
        return fail(static_cast<int32_t>(0x86004E39u), "Interface not supported");
    }
};

class FakeTaskInputHandle : public kelo::ITaskInputHandle2, public FakeCounted<FakeTaskInputHandle> {
public:
    int32_t QueryInterface(const char* iid, void** out) override {
        return answer(iid, out,
                      {{__uuidofITaskInputHandle2(), static_cast<kelo::ITaskInputHandle2*>(this)},
                       {__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)}});
    }
    int32_t getId(const char** id) override {
        *id = "17";
        return 0;
    }
    int32_t waitForCompletion(int32_t timeout) override {
        waitedFor = timeout;
        return waitResult;
    }
    int32_t stat(int32_t* out) override {
        *out = state;
        return 0;
    }
    int32_t getException(kelo::IException** out) override {
        if (state != kelo::SUBMISSION_FAILED) return fail(static_cast<int32_t>(0x86004E78u), "Invalid State - no exception");
        return keloCreateException(static_cast<int32_t>(0x86004E8Fu), "the submission failed", "fake", 0, out);
    }
    int32_t waitResult = 0;
    int32_t state = kelo::SUBMISSION_ACCEPTED;
    int32_t waitedFor = 0;
};

class FakeTaskOutputHandle : public kelo::ITaskOutputHandle, public FakeCounted<FakeTaskOutputHandle> {
public:
    explicit FakeTaskOutputHandle(std::string body, bool successful = true)
        : body(std::move(body)), successful(successful) {}
    int32_t QueryInterface(const char* iid, void** out) override {
        return answer(iid, out,
                      {{__uuidofITaskOutputHandle(), static_cast<kelo::ITaskOutputHandle*>(this)},
                       {__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)}});
    }
    int32_t getId(const char** id) override {
        *id = "5";
        return 0;
    }
    int32_t isSuccessful(bool* out) override {
        *out = successful;
        return 0;
    }
    int32_t getMessage(kelo::IObjectUnknown** out) override {
        *out = inputStreamOver(body);
        return 0;
    }
    int32_t getException(kelo::IException** out) override {
        if (successful) return fail(static_cast<int32_t>(0x86004E78u), "Invalid State - no exception");
        return keloCreateException(static_cast<int32_t>(0x86004E63u), "the task failed", "fake", 0, out);
    }
    std::string body;
    bool successful;
};

class FakeEnumItems : public kelo::IEnumItems, public FakeCounted<FakeEnumItems> {
public:
    int32_t QueryInterface(const char* iid, void** out) override {
        return answer(iid, out,
                      {{__uuidofIEnumItems(), static_cast<kelo::IEnumItems*>(this)},
                       {__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)}});
    }
    int32_t getNext(kelo::IObjectUnknown** item) override {
        if (next >= items.size()) {
            *item = nullptr;
            return 1;
        }
        *item = static_cast<kelo::IObjectUnknown*>(items[next++]);
        (*item)->AddRef();
        return 0;
    }
    int32_t reset() override {
        next = 0;
        return 0;
    }
    int32_t skip(int32_t count) override {
        skipped.push_back(count);
        return 0;
    }
    int32_t getCount(int32_t* out) override {
        *out = static_cast<int32_t>(count);
        return 0;
    }
    int32_t clone(kelo::IEnumItems**) override { return -1; }
    std::vector<FakeTaskOutputHandle*> items;
    size_t next = 0;
    uint32_t count = 0;
    std::vector<int32_t> skipped;
};

class FakeAttributes : public kelo::INamedAttributes, public FakeCounted<FakeAttributes> {
public:
    int32_t QueryInterface(const char* iid, void** out) override {
        return answer(iid, out, {{__uuidofINamedAttributes(), static_cast<kelo::INamedAttributes*>(this)}});
    }
    int32_t setStringAttribute(const char* name, const char* value) override {
        texts[name] = value ? value : "(null)";
        return 0;
    }
    int32_t reserved1(void*, void*) override { return -1; }
    int32_t setInt64Attribute(const char* name, int64_t value) override {
        numbers[name] = value;
        return 0;
    }
    int32_t reserved2(void*, void*, void*) override { return -1; }
    int32_t reserved3(void*, void*, void*) override { return -1; }
    std::map<std::string, std::string> texts;
    std::map<std::string, int64_t> numbers;
};

class FakeSession : public kelo::ISession3, public FakeCounted<FakeSession> {
public:
    int32_t QueryInterface(const char* iid, void** out) override {
        return answer(iid, out,
                      {{__uuidofISession3(), static_cast<kelo::ISession3*>(this)},
                       {__uuidofISession(), static_cast<kelo::ISession*>(this)},
                       {__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)}});
    }
    int32_t getId(const char** id) override {
        *id = "4711";
        return 0;
    }
    int32_t sendTaskInput(kelo::IObjectUnknown*, kelo::IObjectUnknown**) override { return -1; }
    int32_t fetchTaskOutput(uint32_t count, int32_t timeout, kelo::IObjectUnknown** out) override {
        fetchedCount = count;
        fetchedTimeout = timeout;
        ++fetches;
        if (timeout > 31556926 || timeout < -1)
            return fail(static_cast<int32_t>(0x86004E7Eu), "Parameter out of range");
        *out = static_cast<kelo::IEnumItems*>(&outputs);
        outputs.AddRef();
        return 0;
    }
    int32_t signalEndOfInput() override { return 0; }
    int32_t close(int32_t flags, int32_t) override {
        closedWith = flags;
        return 0;
    }
    int32_t sendTaskInputWithPriority(kelo::IObjectUnknown*, bool, kelo::IObjectUnknown**) override { return -1; }
    int32_t update(kelo::IObjectUnknown*, void*) override { return -1; }
    int32_t sendTaskInputWithPriority(kelo::IObjectUnknown* message, bool priority, kelo::IObjectUnknown* attributes,
                                      kelo::IObjectUnknown** out) override {
        kelo::IOutputStream* stream = nullptr;
        message->QueryInterface(__uuidofIOutputStream(), reinterpret_cast<void**>(&stream));
        inputs.push_back(bodyOf(stream));
        stream->Release();
        lastPriority = priority;
        lastAttributes = attributes;
        *out = static_cast<kelo::ITaskInputHandle2*>(&submitted);
        submitted.AddRef();
        return 0;
    }
    FakeEnumItems outputs;
    FakeTaskInputHandle submitted;
    uint32_t fetchedCount = 99;
    int32_t fetchedTimeout = 99;
    int fetches = 0;
    int32_t closedWith = 0;
    std::vector<std::string> inputs;
    bool lastPriority = false;
    kelo::IObjectUnknown* lastAttributes = nullptr;
};

class FakeConnection : public kelo::IConnection3, public FakeCounted<FakeConnection> {
public:
    int32_t QueryInterface(const char* iid, void** out) override {
        return answer(iid, out,
                      {{__uuidofIConnection3(), static_cast<kelo::IConnection3*>(this)},
                       {__uuidofIConnection(), static_cast<kelo::IConnection*>(this)},
                       {__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)}});
    }
    int32_t getId(const char** id) override {
        *id = "c1";
        return 0;
    }
    int32_t createSession(const char*, const char*, uint32_t, kelo::ISessionCallback*, kelo::IObjectUnknown*,
                          kelo::IObjectUnknown**) override {
        return -1;
    }
    int32_t close(int32_t, int32_t) override { return 0; }
    int32_t openSession(const char*, int32_t, uint32_t, kelo::ISessionCallback*, kelo::IObjectUnknown**) override {
        return -1;
    }
    int32_t createSession(const char* name, const char* type, uint32_t sessionFlags, kelo::ISessionCallback* callback,
                          kelo::IObjectUnknown* commonData, kelo::IObjectUnknown* attributes,
                          kelo::IObjectUnknown** out) override {
        ++creates;
        lastName = name;
        lastType = type;
        flags = sessionFlags;
        hadCallback = callback != nullptr;
        kelo::IOutputStream* stream = nullptr;
        commonData->QueryInterface(__uuidofIOutputStream(), reinterpret_cast<void**>(&stream));
        commonBody = bodyOf(stream);
        stream->Release();
        lastAttributes = attributes;
        if (attributes) attributeValues = attributesOf(attributes);
        *out = static_cast<kelo::ISession3*>(&session);
        session.AddRef();
        return 0;
    }
    FakeSession session;
    int creates = 0;
    std::string lastName;
    std::string lastType;
    uint32_t flags = 0;
    bool hadCallback = false;
    std::string commonBody;
    kelo::IObjectUnknown* lastAttributes = nullptr;
    std::map<std::string, std::string> attributeValues;
};

}  // namespace jtest

#endif
