#ifndef SDK_COM_TESTS_KELOFAKES_H
#define SDK_COM_TESTS_KELOFAKES_H

/* Recording and scripted kelobase objects for the tests of the server's
 * members: they keep the exact arguments the server passes and answer what
 * a test sets up. Each starts with one reference, the creator's. */

#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SDK/base/public/IConnection.h"
#include "SDK/base/public/IDataStreams.h"
#include "SDK/base/public/IEnumItems.h"
#include "SDK/base/public/IException.h"
#include "SDK/base/public/INamedAttributes.h"
#include "SDK/base/public/ISession.h"
#include "SDK/base/public/ISessionContext.h"
#include "SDK/base/public/ITaskContext.h"
#include "SDK/base/public/ITaskHandles.h"
#include "SDK/base/core/KeloEntryPoints.h"

namespace kelocom_test {

// Leaves a kelobase exception with the code and text as the thread's last; returns the code.
inline int32_t keloFail(uint32_t code, const char* text) {
    kelo::IException* exception = nullptr;
    if (keloCreateException(static_cast<int32_t>(code), text, "fake", 1, &exception) >= 0) keloSetException(exception);
    return static_cast<int32_t>(code);
}

// The description of kelobase's last exception on this thread, taking it; "<none>" when there is none.
inline std::string takeKeloDescription() {
    kelo::IException* exception = nullptr;
    if (keloGetException(&exception) < 0 || !exception) return "<none>";
    const char* text = nullptr;
    exception->getDescription(&text);
    std::string out = text ? text : "";
    exception->Release();
    return out;
}

// A counted object answering the interface ids it lists.
class FakeObject : public virtual kelo::IObjectUnknown {
public:
    int32_t AddRef() override { return ++refs_; }
    int32_t Release() override {
        int32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    int32_t QueryInterface(const char* iid, void** out) override {
        *out = nullptr;
        for (const auto& entry : interfaces()) {
            if (std::strcmp(entry.first, iid) == 0) {
                *out = entry.second;
                AddRef();
                return 0;
            }
        }
        return keloFail(0x86004E38u, "fake: interface not supported");
    }
    int32_t refs() const { return refs_; }

protected:
    virtual ~FakeObject() = default;
    virtual std::vector<std::pair<const char*, void*>> interfaces() = 0;

private:
    std::atomic<int32_t> refs_{1};
};

// Holds the creator's reference of a fake.
template <class T>
class Fake {
public:
    template <class... Args>
    explicit Fake(Args&&... args) : p_(new T(std::forward<Args>(args)...)) {}
    ~Fake() { p_->Release(); }
    Fake(const Fake&) = delete;
    Fake& operator=(const Fake&) = delete;
    T* get() const { return p_; }
    T* operator->() const { return p_; }

private:
    T* p_;
};

// One stream item: its type and its value as text (numbers in decimal, a
// boolean as 1 or 0, characters and bytes as they are).
using Item = std::pair<int, std::string>;

class RecordingOutputStream final : public FakeObject, public kelo::IOutputStream {
public:
    std::vector<Item> items;

    int32_t write(const void* value, int32_t type, int32_t) override {
        items.push_back({type, text(value, type)});
        return 0;
    }
    int32_t writeBytes(const void* data, uint32_t size, int32_t) override {
        items.push_back({10, std::string(static_cast<const char*>(data), size)});
        return 0;
    }
    int32_t reset() override {
        items.clear();
        return 0;
    }
    int32_t getSize(uint32_t* size) override {
        *size = static_cast<uint32_t>(items.size());
        return 0;
    }

private:
    std::vector<std::pair<const char*, void*>> interfaces() override {
        return {{__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)},
                {__uuidofIOutputStream(), static_cast<kelo::IOutputStream*>(this)}};
    }
    template <class T>
    static std::string number(const void* value) {
        T x;
        std::memcpy(&x, value, sizeof x);
        return std::to_string(x);
    }
    static std::string text(const void* value, int32_t type) {
        switch (type) {
        case 1: case 11: case 16: return number<int32_t>(value);
        case 2: return number<uint32_t>(value);
        case 5: return number<float>(value);
        case 6: return number<double>(value);
        case 7: return number<uint8_t>(value);
        case 9: return number<int64_t>(value);
        case 12: return static_cast<const char*>(value);
        case 13: return number<int16_t>(value);
        case 14: return number<uint16_t>(value);
        case 15: return number<uint64_t>(value);
        default: return "?";
        }
    }
};

// Serves the items it is given, as kelobase's input stream checks them.
class ScriptedInputStream final : public FakeObject, public kelo::IInputStream {
public:
    template <class T>
    ScriptedInputStream& add(int type, T value) {
        items_.push_back({type, std::string(reinterpret_cast<const char*>(&value), sizeof value)});
        return *this;
    }
    ScriptedInputStream& addOctets(int type, const std::string& octets) {
        items_.push_back({type, octets});
        return *this;
    }
    int allocationsAsked = 0;

    int32_t read(void* value, int32_t type, int32_t) override {
        const Item* next = take(type);
        if (!next) return static_cast<int32_t>(0x86004E9Au);
        std::memcpy(value, next->second.data(), next->second.size());
        items_.pop_front();
        return 0;
    }
    int32_t readBytes(void* buffer, uint32_t size, int32_t) override {
        const Item* next = take(10);
        if (!next) return static_cast<int32_t>(0x86004E9Au);
        if (next->second.size() != size) return keloFail(0x86004E9Bu, "fake: byte count differs");
        std::memcpy(buffer, next->second.data(), size);
        items_.pop_front();
        return 0;
    }
    int32_t reset() override { return 0; }
    // As the octets of the encoding: a type octet, a count for characters and bytes, the value.
    int32_t getSize(uint32_t* size) override {
        uint32_t total = 0;
        for (const Item& item : items_)
            total += 1 + static_cast<uint32_t>(item.second.size()) + (item.first == 10 || item.first == 12 ? 4 : 0);
        *size = total;
        return 0;
    }

private:
    const Item* take(int type) {
        if (items_.empty()) {
            keloFail(0x86004E9Cu, "fake: no item left");
            return nullptr;
        }
        if (items_.front().first != type) {
            keloFail(0x86004E9Au, "fake: the next item has another type");
            return nullptr;
        }
        return &items_.front();
    }
    std::vector<std::pair<const char*, void*>> interfaces() override {
        return {{__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)},
                {__uuidofIInputStream(), static_cast<kelo::IInputStream*>(this)}};
    }
    std::deque<Item> items_;
};

class FakeException final : public FakeObject, public kelo::IException {
public:
    FakeException(std::string description, uint32_t code) : description_(std::move(description)), code_(code) {}
    int descriptionCalls = 0;

    int32_t getDescription(const char** out) override {
        ++descriptionCalls;
        *out = description_.c_str();
        return 0;
    }
    int32_t setDescription(const char*) override { return 0; }
    int32_t unsupportedSlot3(void*) override { return -1; }
    int32_t unsupportedSlot4(void*) override { return -1; }
    int32_t unsupportedSlot5() override { return -1; }
    int32_t getSource(const char** out) override {
        *out = "fake";
        return 0;
    }
    int32_t setSource(const char*) override { return 0; }
    int32_t getCode(int32_t* out) override {
        *out = static_cast<int32_t>(code_);
        return 0;
    }
    int32_t setCode(int32_t) override { return 0; }
    int32_t getAttribute(const char*, void*) override { return -1; }
    int32_t setAttribute(const char*, const void*) override { return -1; }

private:
    std::vector<std::pair<const char*, void*>> interfaces() override {
        return {{__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)},
                {__uuidofIException(), static_cast<kelo::IException*>(this)}};
    }
    std::string description_;
    uint32_t code_;
};

class FakeTaskOutputHandle final : public FakeObject, public kelo::ITaskOutputHandle {
public:
    std::string id = "7";
    uint8_t successful = 1;  // the octet isSuccessful hands out
    std::function<ScriptedInputStream*()> message;  // a new stream, or null for "no output"
    FakeException* exception = nullptr;  // not owned

    int32_t getId(const char** out) override {
        *out = id.c_str();
        return 0;
    }
    int32_t isSuccessful(bool* out) override {
        std::memcpy(out, &successful, 1);
        return 0;
    }
    int32_t getMessage(kelo::IObjectUnknown** out) override {
        ScriptedInputStream* made = message ? message() : nullptr;
        *out = made;
        return made ? 0 : keloFail(0x86004E78u, "Invalid State - no output");
    }
    int32_t getException(kelo::IException** out) override {
        *out = exception;
        if (!exception) return keloFail(0x86004E78u, "Invalid State - no exception");
        exception->AddRef();
        return 0;
    }

private:
    std::vector<std::pair<const char*, void*>> interfaces() override {
        return {{__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)},
                {__uuidofITaskOutputHandle(), static_cast<kelo::ITaskOutputHandle*>(this)}};
    }
};

// Items shared with its clones; getNext fails at failAt when it is set.
class FakeEnumItems final : public FakeObject, public kelo::IEnumItems {
public:
    explicit FakeEnumItems(std::shared_ptr<std::vector<kelo::IObjectUnknown*>> items) : items_(std::move(items)) {}
    size_t position = 0;
    long failAt = -1;

    int32_t getNext(kelo::IObjectUnknown** item) override {
        *item = nullptr;
        if (static_cast<long>(position) == failAt) return keloFail(0x86004E47u, "fake: the next item cannot be read");
        if (position >= items_->size()) return 1;
        *item = (*items_)[position++];
        (*item)->AddRef();
        return 0;
    }
    int32_t reset() override {
        position = 0;
        return 0;
    }
    int32_t skip(int32_t count) override {
        position = std::min(items_->size(), position + static_cast<size_t>(count));
        return position >= items_->size() ? 1 : 0;
    }
    int32_t getCount(int32_t* count) override {
        *count = static_cast<int32_t>(items_->size());
        return 0;
    }
    int32_t clone(kelo::IEnumItems** out) override {
        *out = new FakeEnumItems(items_);
        return 0;
    }

private:
    std::vector<std::pair<const char*, void*>> interfaces() override {
        return {{__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)},
                {__uuidofIEnumItems(), static_cast<kelo::IEnumItems*>(this)}};
    }
    std::shared_ptr<std::vector<kelo::IObjectUnknown*>> items_;
};

class FakeTaskInputHandle final : public FakeObject, public kelo::ITaskInputHandle {
public:
    int32_t getId(const char** out) override {
        *out = "41";
        return 0;
    }

private:
    std::vector<std::pair<const char*, void*>> interfaces() override {
        return {{__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)},
                {__uuidofITaskInputHandle(), static_cast<kelo::ITaskInputHandle*>(this)}};
    }
};

class FakeSession final : public FakeObject, public kelo::ISession2 {
public:
    std::string id = "12";
    std::vector<uint32_t> sentSizes;  // the size of each sent stream
    std::vector<std::pair<uint32_t, int32_t>> fetches;  // count, time-out
    std::vector<int32_t> closeFlags;
    FakeEnumItems* outputs = nullptr;  // not owned; handed out by fetchTaskOutput

    int32_t getId(const char** out) override {
        *out = id.c_str();
        return 0;
    }
    int32_t sendTaskInput(kelo::IObjectUnknown* message, kelo::IObjectUnknown** handle) override {
        return sendTaskInputWithPriority(message, false, handle);
    }
    int32_t fetchTaskOutput(uint32_t count, int32_t timeout, kelo::IObjectUnknown** out) override {
        fetches.push_back({count, timeout});
        *out = outputs;
        if (!outputs) return keloFail(0x86004E7Eu, "fake: nothing to fetch");
        outputs->AddRef();
        return 0;
    }
    int32_t signalEndOfInput() override { return 0; }
    int32_t close(int32_t flags, int32_t second) override {
        closeFlags.push_back(flags);
        closeFlags.push_back(second);
        return 0;
    }
    int32_t sendTaskInputWithPriority(kelo::IObjectUnknown* message, bool, kelo::IObjectUnknown** handle) override {
        kelo::IOutputStream* stream = nullptr;
        if (message->QueryInterface(__uuidofIOutputStream(), reinterpret_cast<void**>(&stream)) < 0) return -1;
        uint32_t size = 0;
        stream->getSize(&size);
        stream->Release();
        sentSizes.push_back(size);
        *handle = new FakeTaskInputHandle;
        return 0;
    }

private:
    std::vector<std::pair<const char*, void*>> interfaces() override {
        return {{__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)},
                {__uuidofISession2(), static_cast<kelo::ISession2*>(this)}};
    }
};

struct CreateSessionCall {
    std::string name;
    std::string type;
    uint32_t flags = 0;
    bool callback = false;
    uint32_t commonDataSize = 0;
    kelo::IObjectUnknown* attributes = nullptr;  // compared only
};

struct OpenSessionCall {
    std::string id;
    int32_t second = 0;
    uint32_t flags = 0;
    bool callback = false;
};

class FakeConnection final : public FakeObject, public kelo::IConnection3 {
public:
    std::vector<CreateSessionCall> created;
    std::vector<OpenSessionCall> opened;

    int32_t getId(const char** out) override {
        *out = "conn-1";
        return 0;
    }
    int32_t createSession(const char* name, const char* type, uint32_t flags, kelo::ISessionCallback* callback,
                          kelo::IObjectUnknown* commonData, kelo::IObjectUnknown** session) override {
        return createSession(name, type, flags, callback, commonData, nullptr, session);
    }
    int32_t close(int32_t, int32_t) override { return 0; }
    int32_t openSession(const char* id, int32_t second, uint32_t flags, kelo::ISessionCallback* callback,
                        kelo::IObjectUnknown** session) override {
        opened.push_back({id ? id : "(null)", second, flags, callback != nullptr});
        *session = static_cast<kelo::ISession2*>(new FakeSession);
        return 0;
    }
    int32_t createSession(const char* name, const char* type, uint32_t flags, kelo::ISessionCallback* callback,
                          kelo::IObjectUnknown* commonData, kelo::IObjectUnknown* attributes,
                          kelo::IObjectUnknown** session) override {
        CreateSessionCall call{name ? name : "(null)", type ? type : "(null)", flags, callback != nullptr, 0,
                               attributes};
        kelo::IOutputStream* stream = nullptr;
        if (commonData && commonData->QueryInterface(__uuidofIOutputStream(), reinterpret_cast<void**>(&stream)) >= 0) {
            stream->getSize(&call.commonDataSize);
            stream->Release();
        }
        created.push_back(call);
        *session = static_cast<kelo::ISession2*>(new FakeSession);
        return 0;
    }

private:
    std::vector<std::pair<const char*, void*>> interfaces() override {
        return {{__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)},
                {__uuidofIConnection3(), static_cast<kelo::IConnection3*>(this)}};
    }
};

class FakeSessionContext final : public FakeObject, public kelo::ISessionContext {
public:
    std::function<ScriptedInputStream*()> commonData;
    int discards = 0;

    int32_t getSessionId(const char** out) override {
        *out = "12";
        return 0;
    }
    int32_t getCommonData(kelo::IInputStream** out) override {
        ScriptedInputStream* made = commonData ? commonData() : nullptr;
        *out = made;
        return made ? 0 : keloFail(0x86004E92u, "fake: no common data");
    }
    int32_t discardCommonData() override {
        ++discards;
        return 0;
    }

private:
    std::vector<std::pair<const char*, void*>> interfaces() override {
        return {{__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)},
                {__uuidofISessionContext(), static_cast<kelo::ISessionContext*>(this)}};
    }
};

class FakeTaskContext final : public FakeObject, public kelo::ITaskContext {
public:
    std::function<ScriptedInputStream*()> input;
    int discards = 0;
    std::vector<uint32_t> outputSizes;  // the size of each output stream set

    int32_t getSessionId(const char** out) override {
        *out = "12";
        return 0;
    }
    int32_t getTaskId(const char** out) override {
        *out = "99";
        return 0;
    }
    int32_t setOutputMessage(kelo::IObjectUnknown* message) override {
        kelo::IOutputStream* stream = nullptr;
        if (message->QueryInterface(__uuidofIOutputStream(), reinterpret_cast<void**>(&stream)) < 0) return -1;
        uint32_t size = 0;
        stream->getSize(&size);
        stream->Release();
        outputSizes.push_back(size);
        return 0;
    }
    int32_t getInputMessage(kelo::IInputStream** out) override {
        ScriptedInputStream* made = input ? input() : nullptr;
        *out = made;
        return made ? 0 : keloFail(0x86004E92u, "fake: no input");
    }
    int32_t discardTaskInput() override {
        ++discards;
        return 0;
    }

private:
    std::vector<std::pair<const char*, void*>> interfaces() override {
        return {{__uuidofIObjectUnknown(), static_cast<kelo::IObjectUnknown*>(this)},
                {__uuidofITaskContext(), static_cast<kelo::ITaskContext*>(this)}};
    }
};

}  // namespace kelocom_test

#endif
