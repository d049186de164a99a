/*
 * Exercises what API objects are built on: reference counting, interface queries, the creation
 * helpers, the smart pointer and the method trace. A small test class overrides destroy to raise a
 * global counter, so a case can follow the count from the creator's one reference down to zero and
 * see when the object goes. A failed query shows in two places, the code it returns and the
 * exception it leaves in the last-exception slot. Counter and slot both outlive a case, so the
 * fixture clears them before each one. The text conversions at the end need none of this.
 */
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/BaseObjectRoot.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloInternalUtils.h"

#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using kelo::InterfaceSmartPtr;
using kelo::IObjectUnknown;

namespace {

// A plain int is enough even for the case with threads: one thread at most raises it there, and it
// is read after the joins.
int destroyed = 0;

// An object of the root with nothing of its own, counting its destruction.
class Thing : public kelo::BaseObjectRoot {
public:
    // The list of own interfaces is empty, so the only id answered is IObjectUnknown, which
    // answerQuery handles for every type.
    int32_t QueryInterface(const char* iid, void** out) override { return answerQuery(iid, out, {}, "Thing"); }

    // A traced method that throws when asked to.
    void traced(bool fail) {
        kelo::ApiTraceScope trace("Thing::traced", log4cxx::Logger::getLogger("api.base.Thing"), this);
        if (fail) throw std::runtime_error("left early");
    }

protected:
    void destroy() override {
        ++destroyed;
        BaseObjectRoot::destroy();
    }
};

class ObjectRootTest : public ::testing::Test {
protected:
    // The slot may still hold an exception from an earlier case, which would be taken for one of
    // this case's own.
    void SetUp() override {
        destroyed = 0;
        kelo_test::takeLastException();
    }
};

TEST_F(ObjectRootTest, CountsWithoutReturningTheCountAndDestroysOnceAtZero) {
    // The count starts at 1 and goes 2, 1, 0. Each call returns 0 all the same, so callers cannot
    // learn the count from it.
    Thing* thing = new Thing();
    EXPECT_EQ(0, thing->AddRef());
    EXPECT_EQ(0, thing->Release());
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(0, thing->Release());
    EXPECT_EQ(1, destroyed);
}

// Threads that count at once, and race for the last release: no step is
// lost, and whichever thread lets go last destroys the object, once.
TEST_F(ObjectRootTest, CountsFromManyThreadsAtOnceAndTheLastReleaseDestroysOnce) {
    Thing* thing = new Thing();
    const int THREADS = 8;
    // All eight references are taken before any thread starts. If each thread took its own, the
    // release below could bring the count to zero first. The total is 1 + 8 = 9.
    for (int i = 0; i < THREADS; ++i) thing->AddRef();
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([thing] {
            for (int step = 0; step < 100000; ++step) {
                thing->AddRef();
                thing->Release();
            }
            thing->Release();
        });
    // Gives up the creator's reference while the threads may still be counting, so the last
    // release can fall to any of the nine holders.
    thing->Release();
    for (std::thread& thread : threads) thread.join();
    // A lost decrement would leave this at 0, and a lost increment would destroy the object while
    // threads still use it.
    EXPECT_EQ(1, destroyed);
}

TEST_F(ObjectRootTest, QueryInterfaceComparesIdsExactly) {
    Thing* thing = new Thing();
    void* out = nullptr;
    ASSERT_EQ(0, thing->QueryInterface(kelo::IID_IObjectUnknown, &out));
    EXPECT_EQ(static_cast<IObjectUnknown*>(thing), out);
    // The query added a reference, taking the count to 2; this brings it back to 1, so the object
    // must still be there.
    static_cast<IObjectUnknown*>(out)->Release();
    EXPECT_EQ(0, destroyed);

    const char lowerCase[] = "3a5d2607-5506-442f-9687-a10332328a74";
    // Set to something other than null, so that the null found afterwards must have been written
    // by the refused query.
    out = thing;
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, thing->QueryInterface(lowerCase, &out));
    EXPECT_EQ(nullptr, out);
    kelo_test::ErrorView last = kelo_test::takeLastException();
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, last.code);
    EXPECT_EQ(std::string("Interface not supported - ") + lowerCase, last.description);
    thing->Release();
    EXPECT_EQ(1, destroyed);
}

// Two interfaces of its own, each answered by an address of its own.
class TwoFaced : public kelo::BaseObjectRoot {
public:
    // The answers are the addresses of two ints, not real interfaces. They serve for comparison
    // only, and no call may be made through them.
    int32_t QueryInterface(const char* iid, void** out) override {
        return answerQuery(iid, out, {{kelo::IID_ISession, &first}, {kelo::IID_IEnumItems, &second}}, "TwoFaced");
    }
    int first = 0, second = 0;
};

// A caller may hold the id in a text of its own: it finds what the id's own text finds.
TEST_F(ObjectRootTest, QueryInterfaceFindsAnIdByItsOwnTextOrByACopy) {
    TwoFaced* object = new TwoFaced();
    const struct {
        const char* id;
        void* expected;
    } cases[] = {
        {kelo::IID_IObjectUnknown, static_cast<IObjectUnknown*>(object)},
        {kelo::IID_ISession, &object->first},
        {kelo::IID_IEnumItems, &object->second},
    };
    for (const auto& query : cases) {
        // The same characters at another address: a lookup that compared only pointers would miss
        // it.
        const std::string copy(query.id);
        for (const char* asked : {query.id, copy.c_str()}) {
            void* out = nullptr;
            ASSERT_EQ(0, object->QueryInterface(asked, &out)) << asked;
            EXPECT_EQ(query.expected, out) << asked << (asked == query.id ? " (own text)" : " (copy)");
            // Released through the object, because the address the query gave may be that of an
            // int. The added reference belongs to the object whichever interface was asked for.
            object->Release();
        }
    }
    object->Release();
    EXPECT_EQ(0, destroyed) << "not a Thing";
}

TEST_F(ObjectRootTest, QueryInterfaceWithANullArgumentIsReportedAndRefused) {
    Thing* thing = new Thing();
    testing_util::LogCollector log("api.base");
    void* out = nullptr;
    EXPECT_EQ(kelo::KELO_E_NULL_ARGUMENT, thing->QueryInterface(nullptr, &out));
    EXPECT_EQ(kelo::KELO_E_NULL_ARGUMENT, thing->QueryInterface(kelo::IID_IObjectUnknown, nullptr));
    // One line for each refused call, so neither null passes silently.
    EXPECT_EQ(2u, log.messagesAt("ERROR").size());
    // The numbers in brackets are parts of the code before them: its top bit, the six bits from
    // bit 24 up, and the low 24 bits. For 0x86004e99 these are 1, 6 and 0x4e99 = 20121.
    EXPECT_TRUE(log.contains("ERROR", "{(0x86004e99:1, 6, 20121)@("));
    thing->Release();
}

TEST_F(ObjectRootTest, CreationHandsOutTheOnlyReference) {
    IObjectUnknown* made = nullptr;
    // The object's first reference and the one the query adds must end up as a single one. If
    // creation kept its own, the Release below would not destroy the object.
    ASSERT_EQ(0, kelo::CreateInstance<Thing>(kelo::IID_IObjectUnknown, reinterpret_cast<void**>(&made)));
    ASSERT_NE(nullptr, made);
    made->Release();
    EXPECT_EQ(1, destroyed);
}

TEST_F(ObjectRootTest, CreationWhoseQueryFailsDestroysTheObjectAndRaises) {
    void* out = nullptr;
    // Thing does not answer IException. The caller gets the creation's own code and description,
    // not the "Interface not supported" of the query beneath it.
    EXPECT_EQ(kelo::KELO_E_CREATE_QUERY, kelo::CreateInstance<Thing>(kelo::IID_IException, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(1, destroyed);
    kelo_test::ErrorView last = kelo_test::takeLastException();
    EXPECT_EQ(kelo::KELO_E_CREATE_QUERY, last.code);
    EXPECT_EQ("::CreateInstance.removeReff", last.description);
}

// Asked or not, the result holds the creator's reference and no other.
TEST_F(ObjectRootTest, AMadeObjectsInterfaceHoldsItsOnlyReference) {
    {
        // Unlike CreateInstance, this raises on failure and returns a holder. No Release is
        // written, so the count of 1 after the block shows that the holder had the only reference.
        InterfaceSmartPtr<IObjectUnknown> held =
            kelo::queryMade<IObjectUnknown>(new Thing(), kelo::IID_IObjectUnknown, "Thing.QI", "test", __LINE__);
        ASSERT_TRUE(held);
        EXPECT_EQ(0, destroyed);
    }
    EXPECT_EQ(1, destroyed);

    // An interface the type does not derive from is asked for: refused, the object goes.
    kelo_test::ErrorView raised = kelo_test::raisedBy(
        [] { kelo::queryMade<kelo::IException>(new Thing(), kelo::IID_IException, "Thing.QI", "test", __LINE__); });
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, raised.code);
    EXPECT_EQ(2, destroyed);
}

TEST_F(ObjectRootTest, CheckInitializedRaisesUntilTheFlagIsSet) {
    Thing* thing = new Thing();
    kelo_test::ErrorView raised = kelo_test::raisedBy([&] { thing->checkInitialized(); });
    EXPECT_EQ(kelo::KELO_E_NOT_INITIALIZED, raised.code);
    EXPECT_EQ("Object not initialized", raised.description);
    // rfind limited to position 0 can match only at the start, so this asks whether the source
    // begins with the prefix.
    EXPECT_EQ(0u, raised.source.rfind("KeloBaseImpls : ", 0));
    thing->setInitialized(true);
    // raisedBy gives code 0 when nothing was raised.
    EXPECT_EQ(0, kelo_test::raisedBy([&] { thing->checkInitialized(); }).code);
    thing->Release();
}

TEST_F(ObjectRootTest, HolderCountsWhatItHolds) {
    Thing* thing = new Thing();
    {
        InterfaceSmartPtr<IObjectUnknown> first(thing);  // 2
        InterfaceSmartPtr<IObjectUnknown> second = first;  // 3
        second.release();                                  // 2
        EXPECT_FALSE(second);
        InterfaceSmartPtr<IObjectUnknown> third;
        // The holder's own & gives the address of the pointer inside it, so a write through slot
        // bypasses the counting. That is why the AddRef below is written out.
        IObjectUnknown** slot = &third;  // an out parameter keeps the reference it is given
        *slot = thing;
        thing->AddRef();  // 3
        // detach hands the reference to the caller and leaves the holder empty. Otherwise third
        // would release it again at the end of the block, and the object would go too soon.
        IObjectUnknown* detached = third.detach();
        EXPECT_EQ(thing, detached);
        detached->Release();  // 2
    }
    // first released its reference at the end of the block, from 2 to 1; only the creator's is
    // left.
    EXPECT_EQ(0, destroyed);
    thing->Release();
    EXPECT_EQ(1, destroyed);
}

// What the trace of a method writes, by the level of its logger.
TEST_F(ObjectRootTest, TraceWritesAtAllOnlyWhenDebugIsEnabled) {
    Thing* thing = new Thing();
    // The trace writes the object's address as a decimal number, so the expected text is built the
    // same way.
    const std::string address = "(this:" + std::to_string(reinterpret_cast<uintptr_t>(thing)) + ") ... ";
    {
        testing_util::LogCollector log("api.base.Thing", log4cxx::Level::getInfo());
        kelo::ApiTraceScope scope("Thing::probe", log4cxx::Logger::getLogger("api.base.Thing"), thing);
        EXPECT_FALSE(scope.active());
        thing->traced(false);
        EXPECT_TRUE(log.lines().empty());
    }
    {
        testing_util::LogCollector log("api.base.Thing", log4cxx::Level::getDebug());
        kelo::ApiTraceScope scope("Thing::probe", log4cxx::Logger::getLogger("api.base.Thing"), thing);
        // Active, yet silent: the scope turns on at DEBUG but writes at ALL, which ranks below it,
        // so a logger set to DEBUG drops the lines.
        EXPECT_TRUE(scope.active());
        thing->traced(false);
        EXPECT_TRUE(log.lines().empty());
    }
    {
        testing_util::LogCollector log("api.base.Thing");
        thing->traced(false);
        // The scope is left by the exception here, and its closing line has to tell that from a
        // normal return. Two calls with two lines each give the four below.
        EXPECT_THROW(thing->traced(true), std::runtime_error);
        std::vector<std::string> lines = log.messagesAt("ALL");
        ASSERT_EQ(4u, lines.size());
        EXPECT_EQ("Thing::traced" + address + "[Entered]", lines[0]);
        EXPECT_EQ("Thing::traced" + address + "[Leaving]", lines[1]);
        EXPECT_EQ("Thing::traced" + address + "[Entered]", lines[2]);
        EXPECT_EQ("Thing::traced" + address + "[Leaving - before end reached]", lines[3]);
    }
    thing->Release();
}

TEST(TextConversionTest, TextToIntegerReadsDecimalTexts) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"1234", 1234}, {"7", 7}, {"", 0}, {"2147483648", static_cast<int32_t>(2147483648u)},
        {"4294967295", -1}, {"000123", 123},
    };
    // Values past the int32_t range wrap: 2147483648 becomes -2147483648 and 4294967295 becomes
    // -1. Leading zeros do not mean octal, so "000123" is 123 and not 83.
    for (const auto& c : cases) EXPECT_EQ(c.value, kelo::textToInt32(c.text)) << c.text;
    EXPECT_EQ("0x86004e35", kelo::codeText(0x86004E35u));
    EXPECT_EQ("-5", kelo::decimalText(-5));
}

}  // namespace
