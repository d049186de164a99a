#include "SDK/base/streams/BaseOutputStream.h"
#include "SDK/base/driver/BaseServiceContext.h"
#include "SDK/base/driver/BaseSessionContext.h"
#include "SDK/base/driver/BaseTaskContext.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/core/KeloErrors.h"

#include <ace/Message_Block.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using kelo::BaseServiceContext;

namespace {

TEST(ServiceContextTest, NewContextIsEmptyAndKeepsTheLastTexts) {
    BaseServiceContext context;
    const char* name = reinterpret_cast<const char*>(1);
    ASSERT_EQ(0, context.getServiceName(&name));
    EXPECT_EQ(nullptr, name);
    EXPECT_EQ(nullptr, context.applicationName());
    int32_t type = -1, value = -1;
    context.interruptEvent(type, value);
    EXPECT_EQ(0, type);
    EXPECT_EQ(0, value);
    EXPECT_EQ(0, context.getControlCode());

    context.setServiceName("svc");
    context.setApplicationName("first");
    context.setApplicationName("second");
    context.setDeployDirectory("/deploy");
    ASSERT_EQ(0, context.getServiceName(&name));
    EXPECT_STREQ("svc", name);
    EXPECT_STREQ("second", context.applicationName());
    EXPECT_STREQ("/deploy", context.deployDirectory());
    context.setControlCode(-3);
    EXPECT_EQ(-3, context.getControlCode());
}

TEST(ServiceContextTest, UsersCannotEndIt) {
    BaseServiceContext context;
    void* out = nullptr;
    ASSERT_EQ(0, context.QueryInterface(kelo::IID_IServiceContext, &out));
    auto* user = static_cast<kelo::IServiceContext*>(out);
    for (int i = 0; i < 5; ++i) user->AddRef();
    // Releasing more than was added still leaves the context in place.
    for (int i = 0; i < 10; ++i) user->Release();
    context.setServiceName("still here");
    const char* name = nullptr;
    ASSERT_EQ(0, user->getServiceName(&name));
    EXPECT_STREQ("still here", name);
}

TEST(ServiceContextTest, InterruptPairIsNeverReadTorn) {
    BaseServiceContext context;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!done) {
                int32_t type = 0, value = 0;
                context.interruptEvent(type, value);
                // Every pair written has value = 7 * type.
                if (value != 7 * type) ++torn;
            }
        });
    for (int32_t i = 0; i < 200000; ++i) context.setInterruptEvent(i % 3, 7 * (i % 3));
    done = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(0, torn);
}

}  // namespace

// ------------------------------------------------- session and task contexts


namespace {

using kelo::BaseSessionContext;
using kelo::BaseTaskContext;
using kelo::IInputStream;

ACE_Message_Block* blockWith(const std::string& octets) {
    ACE_Message_Block* block = new ACE_Message_Block(octets.size() + 1);
    block->copy(octets.data(), octets.size());
    return block;
}

// The description of the thread's last exception (taken).
std::string lastDescription() {
    kelo::IException* exception = nullptr;
    keloGetException(&exception);
    if (!exception) return "<none>";
    const char* text = nullptr;
    exception->getDescription(&text);
    std::string description = text ? text : "";
    exception->Release();
    return description;
}

TEST(ServiceContextTest, MessagesOfTheContextsAndTheirAbsence) {
    struct Case {
        const char* name;
        ACE_Message_Block* block;
        int32_t expected;
        const char* text;
    };
    for (const bool session : {true, false}) {
        const Case cases[] = {
            {"none", nullptr, kelo::KELO_E_NULL_MESSAGE, "Null message encountered"},
            {"empty", blockWith(""), kelo::KELO_E_EMPTY_MESSAGE, "Empty message encountered"},
            // A one-item stream: the byte-order octet and a character item.
            {"three octets", blockWith(std::string("\x01\x08x", 3)), 0, ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(session ? "session " : "task ") + c.name);
            BaseSessionContext sessionContext;
            BaseTaskContext taskContext;
            IInputStream* stream = nullptr;
            int32_t result;
            if (session) {
                sessionContext.setCommonData(c.block);
                result = sessionContext.getCommonData(&stream);
            } else {
                taskContext.setInput(c.block);
                result = taskContext.getInputMessage(&stream);
            }
            EXPECT_EQ(c.expected, result);
            if (result < 0) {
                const std::string description = lastDescription();
                EXPECT_NE(std::string::npos, description.find(c.text)) << description;
                EXPECT_NE(std::string::npos,
                          description.find(session ? "SessionContext.getCommonData" : "TaskContext.getInputMessage"))
                    << description;
                EXPECT_EQ(nullptr, stream);
                continue;
            }
            ASSERT_NE(nullptr, stream);
            uint8_t character = 0;
            EXPECT_EQ(0, stream->read(&character, 8, 0));
            EXPECT_EQ('x', character);
            stream->Release();
            // The context still holds its message: a second stream reads it again.
            if (session) {
                ASSERT_EQ(0, sessionContext.getCommonData(&stream));
                stream->Release();
                EXPECT_EQ(0, sessionContext.discardCommonData());
                EXPECT_EQ(kelo::KELO_E_NULL_MESSAGE, sessionContext.getCommonData(&stream));
            } else {
                ASSERT_EQ(0, taskContext.getInputMessage(&stream));
                stream->Release();
                EXPECT_EQ(0, taskContext.discardTaskInput());
                EXPECT_EQ(kelo::KELO_E_NULL_MESSAGE, taskContext.getInputMessage(&stream));
            }
            lastDescription();
        }
    }
}

// A one-item stream over a block: the byte-order octet and a character item.
ACE_Message_Block* characterMessage(char character) { return blockWith(std::string("\x01\x08", 2) + character); }

char readCharacter(IInputStream* stream) {
    uint8_t character = 0;
    EXPECT_EQ(0, stream->read(&character, 8, 0));
    return static_cast<char>(character);
}

// Each task's input is read through one stream once its reader let it go;
// a stream still held keeps its own message, even past the context.
TEST(ServiceContextTest, TheInputStreamIsHandedOutAgainOnlyOnceLetGo) {
    IInputStream* held = nullptr;
    {
        BaseTaskContext context;
        context.setInput(characterMessage('a'));
        IInputStream* first = nullptr;
        ASSERT_EQ(0, context.getInputMessage(&first));
        EXPECT_EQ('a', readCharacter(first));
        first->Release();
        context.setInput(characterMessage('b'));
        IInputStream* second = nullptr;
        ASSERT_EQ(0, context.getInputMessage(&second));
        EXPECT_EQ(first, second);
        // From the new message's start, nothing of the last read left.
        EXPECT_EQ('b', readCharacter(second));
        context.setInput(characterMessage('c'));
        IInputStream* third = nullptr;
        ASSERT_EQ(0, context.getInputMessage(&third));
        EXPECT_NE(second, third);
        EXPECT_EQ('c', readCharacter(third));
        third->Release();
        held = second;
    }
    ASSERT_EQ(0, held->reset());
    EXPECT_EQ('b', readCharacter(held));
    held->Release();
}

// The reader lets each stream go on its own thread while the next input is opened.
TEST(ServiceContextTest, AnInputStreamLetGoOnAnotherThreadIsReadRightAfter) {
    BaseTaskContext context;
    std::atomic<IInputStream*> handed{nullptr};
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        for (int task = 0; !done || handed.load();) {
            IInputStream* stream = handed.exchange(nullptr);
            if (!stream) continue;
            if (readCharacter(stream) != 'a' + task % 26) ++wrong;
            ++task;
            stream->Release();
        }
    });
    for (int task = 0; task < 5000; ++task) {
        context.setInput(characterMessage(static_cast<char>('a' + task % 26)));
        IInputStream* stream = nullptr;
        ASSERT_EQ(0, context.getInputMessage(&stream));
        while (handed.load()) std::this_thread::yield();
        handed = stream;
    }
    done = true;
    reader.join();
    EXPECT_EQ(0, wrong);
}

TEST(ServiceContextTest, UpdateTypesOfTheSessionContext) {
    BaseSessionContext context;
    bool has = true;
    EXPECT_EQ(0, context.hasUpdate(1, &has));
    EXPECT_FALSE(has);
    context.setCommonData(blockWith("old"));
    context.applyUpdate(blockWith("newer"));
    EXPECT_EQ(0, context.hasUpdate(1, &has));
    EXPECT_TRUE(has);
    IInputStream* stream = nullptr;
    ASSERT_EQ(0, context.getCommonData(&stream));
    uint32_t size = 0;
    stream->getSize(&size);
    // The octets after the byte-order octet.
    EXPECT_EQ(4u, size);
    stream->Release();
    // An update without data keeps the common data and says so.
    context.applyUpdate(nullptr);
    EXPECT_EQ(0, context.hasUpdate(1, &has));
    EXPECT_FALSE(has);
    for (const int32_t type : {0, 2, -1}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(kelo::KELO_E_UNKNOWN_UPDATE_TYPE, context.hasUpdate(type, &has));
        const std::string description = lastDescription();
        EXPECT_NE(std::string::npos, description.find("Unknown session update type")) << description;
        EXPECT_NE(std::string::npos, description.find(std::to_string(type))) << description;
    }
    context.setSessionId(42);
    const char* id = nullptr;
    ASSERT_EQ(0, context.getSessionId(&id));
    EXPECT_STREQ("42", id);
}

TEST(ServiceContextTest, TaskOutputIsHeldAndHandedOnByReference) {
    BaseTaskContext context;
    EXPECT_EQ(nullptr, context.outputBlock());
    kelo::IObjectUnknown* made = nullptr;
    ASSERT_EQ(0, keloAllocateOutputStream(&made));
    kelo::IOutputStream* output = nullptr;
    ASSERT_EQ(0, made->QueryInterface(kelo::IID_IOutputStream, reinterpret_cast<void**>(&output)));
    made->Release();
    int32_t value = 5;
    ASSERT_EQ(0, output->write(&value, 1, 0));
    ASSERT_EQ(0, context.setOutputMessage(output));
    ACE_Message_Block* body = context.outputBlock();
    ASSERT_NE(nullptr, body);
    // The same octets the stream holds, not a copy of them.
    EXPECT_EQ(static_cast<kelo::BaseOutputStream*>(output)->getMessageBlock()->rd_ptr(), body->rd_ptr());
    body->release();
    output->Release();
    context.dropOutput();
    EXPECT_EQ(nullptr, context.outputBlock());

    // An object that is no output stream is refused with its query's result.
    kelo::IObjectUnknown* input = nullptr;
    ASSERT_EQ(0, keloAllocateInputStream(&input));
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, context.setOutputMessage(input));
    EXPECT_NE(std::string::npos, lastDescription().find("Interface not supported"));
    input->Release();

    context.setSessionId(7);
    context.setTaskId(12);
    const char* text = nullptr;
    ASSERT_EQ(0, context.getTaskId(&text));
    EXPECT_STREQ("12", text);
    ASSERT_EQ(0, context.getSessionId(&text));
    EXPECT_STREQ("7", text);
}

// The texts follow each id set, whether it changed or not, up to the largest one.
TEST(ServiceContextTest, TaskContextIdTextsFollowEveryId) {
    BaseTaskContext context;
    const char* text = nullptr;
    ASSERT_EQ(0, context.getTaskId(&text));
    EXPECT_STREQ("0", text);
    ASSERT_EQ(0, context.getSessionId(&text));
    EXPECT_STREQ("0", text);
    const struct {
        uint32_t id;
        const char* text;
    } cases[] = {{4294967295u, "4294967295"}, {4294967295u, "4294967295"}, {9, "9"}, {0, "0"}, {1000000000u, "1000000000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        context.setTaskId(c.id);
        context.setSessionId(c.id);
        EXPECT_EQ(c.id, context.taskId());
        EXPECT_EQ(c.id, context.sessionId());
        ASSERT_EQ(0, context.getTaskId(&text));
        EXPECT_STREQ(c.text, text);
        ASSERT_EQ(0, context.getSessionId(&text));
        EXPECT_STREQ(c.text, text);
    }
}

TEST(ServiceContextTest, InterfacesAndTextsOfTheServiceContext) {
    BaseServiceContext context;
    void* out = nullptr;
    ASSERT_EQ(0, context.QueryInterface(kelo::IID_IServiceContext2, &out));
    auto* second = static_cast<kelo::IServiceContext2*>(out);
    const char* text = "untouched";
    ASSERT_EQ(0, second->getApplicationName(&text));
    EXPECT_EQ(nullptr, text);
    context.setConsumerId("c1");
    ASSERT_EQ(0, second->getConsumerId(&text));
    EXPECT_STREQ("c1", text);
    second->setControlCode(9);
    EXPECT_EQ(9, context.getControlCode());
    context.setInterruptEvent(2, 40);
    int32_t event = 0, timeout = 0;
    ASSERT_EQ(0, second->getLastInterruptEvent(&event, &timeout));
    EXPECT_EQ(2, event);
    EXPECT_EQ(40, timeout);
    second->Release();
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, context.QueryInterface(kelo::IID_ITaskContext, &out));
    lastDescription();

    BaseSessionContext session;
    EXPECT_EQ(0, session.QueryInterface(kelo::IID_ISessionContext2, &out));
    static_cast<kelo::ISessionContext2*>(out)->Release();
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, session.QueryInterface(kelo::IID_ITaskContext, &out));
    lastDescription();
    BaseTaskContext task;
    EXPECT_EQ(0, task.QueryInterface(kelo::IID_ITaskContext, &out));
    static_cast<kelo::ITaskContext*>(out)->Release();
}

}  // namespace
