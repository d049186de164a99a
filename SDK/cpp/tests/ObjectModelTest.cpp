// Counted objects, the two smart pointers and the exceptions.
#include "SDK/cpp/tests/KelobaseObjects.h"
#include "SDK/cpp/kelo.h"

#include "SDK/base/core/KeloEntryPoints.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

const int32_t ERROR_E37 = static_cast<int32_t>(0x86004E37u);

struct ObjectModelTestCounted : public kelo::KeloReferable {
    explicit ObjectModelTestCounted(bool* gone) : gone_(gone) {}
    ~ObjectModelTestCounted() override { *gone_ = true; }
    bool* gone_;
};

// A kelobase error object with the code, held by the API's own holder.
kelo::InterfaceSmartPtr<kelo::IException> errorObject(int32_t code, const char* text = "from kelobase") {
    kelo::InterfaceSmartPtr<kelo::IException> error;
    EXPECT_EQ(0, keloCreateException(code, text, "ObjectModelTest", 1, &error));
    return error;
}

std::string sourceOf(const kelo::KeloException& exception) {
    kelo::IException* error = exception.toIException();
    if (!error) return "";
    const char* source = nullptr;
    error->getSource(&source);
    const std::string text = source ? source : "";
    error->Release();
    return text;
}

TEST(ObjectModelTest, CountsPointersAndExceptions) {
    struct Case {
        const char* name;
        std::function<void()> check;
    } cases[] = {
        {"a new object counts 0, a pointer makes 1, the last release deletes it",
         [] {
             bool gone = false;
             ObjectModelTestCounted* object = new ObjectModelTestCounted(&gone);
             EXPECT_EQ(1, object->addRef());
             EXPECT_EQ(0, object->release());
             EXPECT_TRUE(gone);
             gone = false;
             {
                 kelo::KeloSmartPtr<ObjectModelTestCounted> held(new ObjectModelTestCounted(&gone));
                 EXPECT_EQ(2, held->addRef());
                 EXPECT_EQ(1, held->release());
                 kelo::KeloSmartPtr<ObjectModelTestCounted> copy(held);
                 EXPECT_EQ(3, copy->addRef());
                 copy->release();
             }
             EXPECT_TRUE(gone);
         }},
        {"assigning a pointer its own object changes no count",
         [] {
             bool gone = false;
             kelo::KeloSmartPtr<ObjectModelTestCounted> held(new ObjectModelTestCounted(&gone));
             held = held.get();
             held = held;
             EXPECT_EQ(2, held->addRef());
             EXPECT_EQ(1, held->release());
             held = nullptr;
             EXPECT_TRUE(gone);
         }},
        {"dereferencing an empty pointer throws 0x86004E7B located at the header",
         [] {
             kelo::KeloSmartPtr<ObjectModelTestCounted> empty;
             try {
                 empty->addRef();
                 ADD_FAILURE() << "no exception";
             } catch (const kelo::KeloException& e) {
                 EXPECT_EQ(static_cast<int32_t>(0x86004E7Bu), e.getInternalCode());
                 EXPECT_EQ(20091, e.getErrorCode());
                 EXPECT_STREQ(
                     "Null pointer exception. An attempt is being made to dereference an invalid smart pointer.",
                     e.getMessage());
                 EXPECT_NE(std::string::npos, sourceOf(e).find("KeloSmartPtr.h")) << sourceOf(e);
             }
             EXPECT_THROW(*empty, kelo::KeloException);
         }},
        {"an exception from an error object 0x86004E37",
         [] {
             kelo::InterfaceSmartPtr<kelo::IException> error = errorObject(ERROR_E37);
             kelo::KeloException kept(error, true);
             EXPECT_EQ(0x004E37, kept.getErrorCode());
             EXPECT_EQ(ERROR_E37, kept.getInternalCode());
             EXPECT_STREQ("KeloException", kept.getErrorType());
             EXPECT_STREQ("from kelobase", kept.getMessage());
             kelo::IException* inner = kept.toIException();
             EXPECT_EQ(error.get(), inner);
             if (inner) inner->Release();
             kelo::KeloException notKept(error, false);
             EXPECT_EQ(nullptr, notKept.toIException());
             EXPECT_EQ(ERROR_E37, notKept.getInternalCode());
         }},
        {"copies and assignments keep the internal code and the debug action",
         [] {
             kelo::KeloException original(errorObject(ERROR_E37), true);
             original.setCustomizedDebugActionApplied(false);
             kelo::FatalException fatal(original);
             EXPECT_STREQ("FatalException", fatal.getErrorType());
             EXPECT_EQ(ERROR_E37, fatal.getInternalCode());
             EXPECT_FALSE(fatal.isCustomizedDebugActionApplied());
             kelo::FatalException copy(fatal);
             EXPECT_STREQ("FatalException", copy.getErrorType());
             EXPECT_STREQ("from kelobase", copy.getMessage());
             EXPECT_EQ(ERROR_E37, copy.getInternalCode());
             EXPECT_FALSE(copy.isCustomizedDebugActionApplied());
             kelo::KeloException assigned;
             assigned.setMessage("old");
             assigned = copy;
             EXPECT_STREQ("FatalException", assigned.getErrorType());
             EXPECT_EQ(ERROR_E37, assigned.getInternalCode());
             EXPECT_FALSE(assigned.isCustomizedDebugActionApplied());
             assigned = assigned;
             EXPECT_STREQ("from kelobase", assigned.getMessage());
             try {
                 throw fatal;
             } catch (const kelo::KeloException& caught) {
                 kelo::KeloException byValue(caught);
                 EXPECT_EQ(ERROR_E37, byValue.getInternalCode());
                 EXPECT_FALSE(byValue.isCustomizedDebugActionApplied());
             }
         }},
        {"reset restores the defaults",
         [] {
             kelo::FailureException failure("m", 3);
             failure.setCustomizedDebugActionApplied(false);
             failure.reset();
             EXPECT_EQ(nullptr, failure.getMessage());
             EXPECT_EQ(0, failure.getErrorCode());
             EXPECT_STREQ("KeloException", failure.getErrorType());
             EXPECT_EQ(static_cast<int32_t>(0x80000001u), failure.getInternalCode());
             EXPECT_TRUE(failure.isCustomizedDebugActionApplied());
             failure.setMessage(nullptr);
             failure.setErrorType(nullptr);
             EXPECT_EQ(nullptr, failure.getErrorType());
         }},
        {"the application error: none without attachment, read back when attached",
         [] {
             EXPECT_EQ(nullptr, kelo::KeloException().getAppException());
             kelo::InterfaceSmartPtr<kelo::IException> error = errorObject(ERROR_E37);
             EXPECT_FALSE(kelo::KeloException(error, true).isAppErrorAttached());
             EXPECT_EQ(nullptr, kelo::KeloException(error, true).getAppException());
             const bool attached = true;
             const int32_t code = 42;
             error->setAttribute(__constIsAppErrorAttached(), &attached);
             error->setAttribute(__constAppErrorCode(), &code);
             error->setAttribute(__constAppErrorMsg(), "bad input");
             error->setAttribute(__constAppErrorType(), "FailureException");
             kelo::KeloException withApplication(error, true);
             EXPECT_TRUE(withApplication.isAppErrorAttached());
             kelo::KeloExceptionPtr application(withApplication.getAppException());
             ASSERT_TRUE(application);
             EXPECT_EQ(42, application->getErrorCode());
             EXPECT_STREQ("bad input", application->getMessage());
             EXPECT_STREQ("FailureException", application->getErrorType());
         }},
        {"throwLastError: the thread's error object, or \"No KeloException Found\"",
         [] {
             keloSetException(nullptr);
             try {
                 kelo::throwLastError(5, "f", 9);
             } catch (const kelo::KeloException& e) {
                 EXPECT_STREQ("No KeloException Found", e.getMessage());
                 EXPECT_EQ(5, e.getInternalCode());
                 EXPECT_EQ(5, e.getErrorCode());
                 EXPECT_EQ("f : 9", sourceOf(e));
             }
             keloSetException(errorObject(ERROR_E37).take());
             try {
                 kelo::throwLastError(5, "f", 9);
             } catch (const kelo::KeloException& e) {
                 EXPECT_EQ(ERROR_E37, e.getInternalCode());
                 EXPECT_STREQ("from kelobase", e.getMessage());
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST(ObjectModelTest, ExceptionClassesSetTheirTypes) {
    struct Case {
        const char* name;
        kelo::KeloException* made;
        const char* type;
    } cases[] = {
        {"KeloException", new kelo::KeloException(), "KeloException"},
        {"FailureException", new kelo::FailureException(), "FailureException"},
        {"FatalException", new kelo::FatalException(), "FatalException"},
        {"FailureException from a KeloException", new kelo::FailureException(kelo::KeloException()),
         "FailureException"},
        {"SecurityException", new kelo::SecurityException(), "KeloException"},
        {"AuthenticationFailedException", new kelo::AuthenticationFailedException(), "KeloException"},
        {"PermissionDeniedException", new kelo::PermissionDeniedException(), "KeloException"},
        {"ConnectionException", new kelo::ConnectionException(), "KeloException"},
        {"StreamSeekException", new kelo::StreamSeekException(), "KeloException"},
        {"EndOfTaskException", new kelo::EndOfTaskException(), "KeloException"},
        {"TaskException from a FatalException", new kelo::TaskException(kelo::FatalException()), "FatalException"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kelo::KeloExceptionPtr held(c.made);
        EXPECT_STREQ(c.type, held->getErrorType());
        EXPECT_EQ(static_cast<int32_t>(0x80000001u), held->getInternalCode());
        EXPECT_TRUE(held->isCustomizedDebugActionApplied());
    }
    kelo::FatalException fatal("m", 3);
    EXPECT_STREQ("m", fatal.getMessage());
    EXPECT_EQ(3, fatal.getErrorCode());
    EXPECT_EQ(static_cast<int32_t>(0x80000001u), fatal.getInternalCode());
    EXPECT_EQ(nullptr, fatal.toIException());
}

// A counted object whose Release can be made to throw.
struct FakeObject : public kelo::IObjectUnknown {
    int32_t AddRef() override { return ++refs; }
    int32_t Release() override {
        --refs;
        if (throwOnRelease) throw std::runtime_error("release");
        return refs;
    }
    int32_t QueryInterface(const char*, void**) override { return -1; }
    int refs = 1;
    bool throwOnRelease = false;
};

// Holders on many threads at once: no step of the count is lost, and only
// the last release deletes the object, once.
TEST(ObjectModelTest, CountsFromManyThreadsAtOnceAndTheLastReleaseDeletesOnce) {
    struct Counted : public kelo::KeloReferable {
        explicit Counted(std::atomic<int>* deleted) : deleted_(deleted) {}
        ~Counted() override { ++*deleted_; }
        std::atomic<int>* deleted_;
    };
    std::atomic<int> deleted{0};
    Counted* object = new Counted(&deleted);
    const int THREADS = 8;
    object->addRef();
    for (int i = 0; i < THREADS; ++i) object->addRef();
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i)
        threads.emplace_back([object] {
            for (int step = 0; step < 100000; ++step) {
                object->addRef();
                object->release();
            }
            object->release();
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(0, deleted.load());
    EXPECT_EQ(0, object->release());
    EXPECT_EQ(1, deleted.load());
}

TEST(ObjectModelTest, InterfaceHolderTakesOutParametersWithoutAddRef) {
    FakeObject object;
    {
        kelo::InterfaceSmartPtr<kelo::IObjectUnknown> held(&object);
        EXPECT_EQ(2, object.refs);
        kelo::IObjectUnknown** slot = &held;
        EXPECT_EQ(1, object.refs);
        EXPECT_TRUE(held.isNull());
        object.AddRef();  // what a kelobase out parameter carries
        *slot = &object;
        EXPECT_EQ(2, object.refs);
        EXPECT_EQ(&object, held.take());
        EXPECT_TRUE(held.isNull());
        EXPECT_EQ(2, object.refs);
        held = &object;
        EXPECT_EQ(3, object.refs);
    }
    EXPECT_EQ(2, object.refs);
    object.throwOnRelease = true;
    kelo::InterfaceSmartPtr<kelo::IObjectUnknown> throwing(&object);
    EXPECT_NO_THROW(throwing.release());
    EXPECT_TRUE(throwing.isNull());
}

}  // namespace
