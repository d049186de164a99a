/*
 * Checks the error object, the functions that create, keep and log errors, and the helpers that
 * name stream types and allocate streams. An error raised inside a boundary becomes a result for
 * the caller, while its object stays behind as the last error of the thread. Taking that error
 * empties the place, and a further look finds code 0; the tests use this to show that an error was
 * left or that none was. CountedError and its counter show when the last reference to an error
 * goes.
 */
#include "SDK/base/tests/support/ApiTestSupport.h"
#include "SDK/base/core/AppErrorAttributes.h"
#include "SDK/base/core/BaseErrorInfo.h"
#include "SDK/base/core/ErrorBoundary.h"
#include "SDK/base/core/ErrorLogForm.h"
#include "SDK/base/core/InterfaceIds.h"
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/base/streams/StreamAllocation.h"
#include "SDK/base/streams/StreamItemTypes.h"

#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using kelo::IException;
using kelo::InterfaceSmartPtr;
using kelo_test::ErrorView;

namespace {

// A plain int without a lock: it is read on the thread that releases, or after the releasing
// thread has been joined.
int released = 0;

// An error object that counts its destruction.
class CountedError : public kelo::BaseErrorInfo {
public:
    CountedError() = default;

protected:
    void destroy() override {
        ++released;
        BaseErrorInfo::destroy();
    }
};

// Makes the object through its factory, so it comes with its defaults, and the smart pointer takes
// over the reference handed out.
InterfaceSmartPtr<IException> newError() {
    InterfaceSmartPtr<IException> error;
    EXPECT_EQ(0, kelo::BaseErrorInfo::createInstance(kelo::IID_IException, reinterpret_cast<void**>(&error)));
    return error;
}

class ErrorInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        released = 0;
        // Empties the thread's place for the last error, since many checks below expect to find
        // code 0 there.
        kelo_test::takeLastException();
    }
};

TEST_F(ErrorInfoTest, NewErrorObjectHoldsTheDefaults) {
    InterfaceSmartPtr<IException> error = newError();
    ErrorView seen = kelo_test::view(error.get());
    EXPECT_EQ(kelo::KELO_E_UNEXPECTED, seen.code);
    EXPECT_EQ("no description assigned", seen.description);
    EXPECT_EQ("no source assigned", seen.source);
    // These variables start with values other than the expected ones, so a getAttribute that
    // writes nothing is noticed.
    bool attached = true;
    bool debugAction = false;
    int32_t appCode = -1;
    const char* text = nullptr;
    EXPECT_EQ(0, error->getAttribute(kelo::ATTR_IS_APP_ERROR_ATTACHED, &attached));
    EXPECT_EQ(0, error->getAttribute(kelo::ATTR_APPLY_DEBUG_ACTION, &debugAction));
    EXPECT_EQ(0, error->getAttribute(kelo::ATTR_APP_ERROR_CODE, &appCode));
    EXPECT_EQ(0, error->getAttribute(kelo::ATTR_APP_ERROR_MSG, &text));
    EXPECT_FALSE(attached);
    EXPECT_TRUE(debugAction);
    EXPECT_EQ(0, appCode);
    EXPECT_STREQ("", text);
}

TEST_F(ErrorInfoTest, AttributesKeepWhatIsSet) {
    InterfaceSmartPtr<IException> error = newError();
    const int32_t appCode = 5;
    const bool yes = true;
    const bool no = false;
    // Numbers and flags are passed by address, while texts are passed as the character pointer
    // itself. Reading takes the address of a variable for both, which for a text is the address of
    // a const char*.
    ASSERT_EQ(0, error->setAttribute(kelo::ATTR_APP_ERROR_CODE, &appCode));
    ASSERT_EQ(0, error->setAttribute(kelo::ATTR_APP_ERROR_MSG, "m"));
    ASSERT_EQ(0, error->setAttribute(kelo::ATTR_APP_ERROR_TYPE, "t"));
    ASSERT_EQ(0, error->setAttribute(kelo::ATTR_IS_APP_ERROR_ATTACHED, &yes));
    ASSERT_EQ(0, error->setAttribute(kelo::ATTR_APPLY_DEBUG_ACTION, &no));
    int32_t code = 0;
    const char* msg = nullptr;
    const char* type = nullptr;
    bool attached = false;
    bool debugAction = true;
    error->getAttribute(kelo::ATTR_APP_ERROR_CODE, &code);
    error->getAttribute(kelo::ATTR_APP_ERROR_MSG, &msg);
    error->getAttribute(kelo::ATTR_APP_ERROR_TYPE, &type);
    error->getAttribute(kelo::ATTR_IS_APP_ERROR_ATTACHED, &attached);
    error->getAttribute(kelo::ATTR_APPLY_DEBUG_ACTION, &debugAction);
    EXPECT_EQ(5, code);
    EXPECT_STREQ("m", msg);
    EXPECT_STREQ("t", type);
    EXPECT_TRUE(attached);
    EXPECT_FALSE(debugAction);
}

TEST_F(ErrorInfoTest, UnknownAttributeIsReportedAndLeavesTheValueAlone) {
    InterfaceSmartPtr<IException> error = newError();
    testing_util::LogCollector log("api.base");
    int32_t value = 42;
    // An unknown name is no failure for the caller: the result is 0 and the variable keeps its 42.
    // The log line is the sign that something was wrong, as no error object is left either.
    EXPECT_EQ(0, error->getAttribute("appErrorcode", &value));
    EXPECT_EQ(0, error->setAttribute("Unknown", &value));
    EXPECT_EQ(42, value);
    std::vector<std::string> errors = log.messagesAt("ERROR");
    ASSERT_EQ(2u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("BaseErrorInfo::setAttribute [unknown attribute : appErrorcode]"));
    EXPECT_NE(std::string::npos, errors[1].find("BaseErrorInfo::setAttribute [unknown attribute : Unknown]"));
    EXPECT_EQ(0, kelo_test::takeLastException().code);
}

// The error object's own failures come back as results and leave no error object.
TEST_F(ErrorInfoTest, OwnFailuresAreResultsOnly) {
    InterfaceSmartPtr<IException> error = newError();
    EXPECT_EQ(kelo::KELO_E_NULL_ARGUMENT, error->getDescription(nullptr));
    EXPECT_EQ(kelo::KELO_E_NULL_ARGUMENT, error->setSource(nullptr));
    EXPECT_EQ(kelo::KELO_E_NULL_ARGUMENT, error->getCode(nullptr));
    EXPECT_EQ(kelo::KELO_E_NOT_IMPLEMENTED, error->unsupportedSlot3(nullptr));
    EXPECT_EQ(kelo::KELO_E_NOT_IMPLEMENTED, error->unsupportedSlot4(nullptr));
    EXPECT_EQ(kelo::KELO_E_NOT_IMPLEMENTED, error->unsupportedSlot5());
    // Starts as a real pointer, to show that a refused query sets it to null.
    void* out = error.get();
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, error->QueryInterface(kelo::IID_IApiComponent, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0, kelo_test::takeLastException().code);

    void* made = reinterpret_cast<void*>(1);
    // Unlike the query above, the factory answers 0 for an interface the class lacks. A caller has
    // to look at the pointer to know whether it got an object.
    EXPECT_EQ(0, kelo::BaseErrorInfo::createInstance(kelo::IID_IWaitHandle, &made));
    EXPECT_EQ(nullptr, made);
}

TEST_F(ErrorInfoTest, LastExceptionBelongsToItsThreadAndPassesWithItsReference) {
    IException* mine = new CountedError();
    // Setting takes over the caller's reference, and getting hands it back and leaves the place
    // empty. So the object passes through without a Release, and released is still 0 below.
    EXPECT_EQ(0, keloSetException(mine));
    // Another thread has a last error of its own and sees nothing of the one kept here.
    std::thread other([] { EXPECT_EQ(0, kelo_test::takeLastException().code); });
    other.join();
    IException* taken = nullptr;
    EXPECT_EQ(0, keloGetException(&taken));
    EXPECT_EQ(mine, taken);
    EXPECT_EQ(0, keloGetException(&taken));
    EXPECT_EQ(nullptr, taken);
    EXPECT_EQ(0, released);

    // Gives the reference away again; mine must not be used after the next call, which destroys
    // the object.
    ASSERT_EQ(0, keloSetException(mine));
    EXPECT_EQ(0, keloSetException(nullptr));  // releases what was kept
    EXPECT_EQ(1, released);
    EXPECT_EQ(kelo::KELO_E_UNEXPECTED, keloGetException(nullptr));
}

TEST_F(ErrorInfoTest, ExceptionLeftByAFinishedThreadIsReleased) {
    std::thread worker([] { keloSetException(new CountedError()); });
    // The thread never takes its error back, so the error is released when the thread ends. The
    // join makes sure that this has happened before the count is read.
    worker.join();
    EXPECT_EQ(1, released);
}

TEST_F(ErrorInfoTest, CreatedExceptionCarriesCodeDescriptionAndSource) {
    IException* made = nullptr;
    ASSERT_EQ(0, keloCreateException(static_cast<int32_t>(0x86004E70), "d", "KeloUnit", 77, &made));
    // Read before the Release below, which gives up the caller's reference to the new object.
    ErrorView seen = kelo_test::view(made);
    made->Release();
    EXPECT_EQ(static_cast<int32_t>(0x86004E70), seen.code);
    EXPECT_EQ("d", seen.description);
    EXPECT_EQ("KeloUnit : 77", seen.source);

    // The location is cut to 511 characters.
    const std::string longFile(600, 'f');
    // The 600 characters of the name leave no room for the " : 5" that would follow: the cut keeps
    // 511 times 'f', and the line number is lost.
    ASSERT_EQ(0, keloCreateException(1, "d", longFile.c_str(), 5, &made));
    EXPECT_EQ(longFile.substr(0, 511), kelo_test::view(made).source);
    made->Release();

    // A mark that is never followed: a refused creation must leave the caller's pointer as it was,
    // not set it to null.
    IException* untouched = reinterpret_cast<IException*>(8);
    EXPECT_EQ(kelo::KELO_E_UNEXPECTED, keloCreateException(1, nullptr, "f", 1, &untouched));
    EXPECT_EQ(reinterpret_cast<IException*>(8), untouched);
    EXPECT_EQ(kelo::KELO_E_UNEXPECTED, keloCreateException(1, "d", "f", 1, nullptr));
    // Neither the objects created above nor the refusals have become the last error of the thread.
    EXPECT_EQ(0, kelo_test::takeLastException().code);
}

TEST_F(ErrorInfoTest, AssertionReportsByItsFlags) {
    testing_util::LogCollector log("api.base");
    // A condition that holds has no effect whatever the flags are, and one that fails without any
    // flag is just as silent.
    EXPECT_EQ(0, keloAssert(true, "never", "f.cpp", 1, KELO_ASSERT_LOG | KELO_ASSERT_RAISE));
    EXPECT_EQ(0, keloAssert(false, "quiet", "f.cpp", 2, 0));
    EXPECT_TRUE(log.lines().empty());

    // Logging alone still returns 0 and leaves no error object. The caller learns of the failure
    // from the result only with the raise flag.
    EXPECT_EQ(0, keloAssert(false, "x != 0", "f.cpp", 12, KELO_ASSERT_LOG));
    std::vector<std::string> errors = log.messagesAt("ERROR");
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ("file : f.cpp, line : 12, x != 0 {(0x86004e99:1, 6, 20121)@(f.cpp : 12)}", errors[0]);
    EXPECT_EQ(0, kelo_test::takeLastException().code);

    // A missing text and file name are replaced by fixed words in the description. The source
    // takes the missing name as empty, which gives " : 3".
    EXPECT_EQ(kelo::KELO_E_ASSERTION, keloAssert(false, nullptr, nullptr, 3, KELO_ASSERT_RAISE));
    ErrorView raised = kelo_test::takeLastException();
    EXPECT_EQ(kelo::KELO_E_ASSERTION, raised.code);
    EXPECT_EQ("file : (no filename provided), line : 3, (no description provided)", raised.description);
    EXPECT_EQ(" : 3", raised.source);

    EXPECT_EQ(kelo::KELO_E_ASSERTION, keloAssert(false, "d", "f.c", 12, KELO_ASSERT_RAISE));
    EXPECT_EQ("f.c : 12", kelo_test::takeLastException().source);
    EXPECT_EQ(0, kelo_test::takeLastException().code);

    // Without a desktop the report is one line on standard error.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(0, keloAssert(false, "d", "f.c", 12, KELO_ASSERT_SHOW));
    EXPECT_EQ("Kelo Assetion Failed: file : f.c, line : 12, d\n", ::testing::internal::GetCapturedStderr());
}

// What each kind of thrown value becomes at an API boundary.
TEST_F(ErrorInfoTest, BoundaryTurnsWhatIsThrownIntoResults) {
    // A normal result passes through unchanged and leaves no error behind.
    EXPECT_EQ(7, kelo::runBoundary("Unit", 10, [] { return 7; }));
    EXPECT_EQ(0, kelo_test::takeLastException().code);

    // A raised error keeps its own description and place, Raiser : 5. The unit and line given to
    // the boundary, here Unit and 10, are not used for it.
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, kelo::runBoundary("Unit", 10, []() -> int32_t {
                  kelo::raise(kelo::KELO_E_NO_INTERFACE, "raised", "Raiser", 5);
              }));
    ErrorView last = kelo_test::takeLastException();
    EXPECT_EQ("raised", last.description);
    EXPECT_EQ("Raiser : 5", last.source);

    // A thrown number becomes the result as it is. It brings neither text nor place, so the
    // boundary makes an error object with a fixed description and its own Unit : 11.
    EXPECT_EQ(-17, kelo::runBoundary("Unit", 11, []() -> int32_t { throw int32_t(-17); }));
    last = kelo_test::takeLastException();
    EXPECT_EQ(-17, last.code);
    EXPECT_EQ("... no additional details available", last.description);
    EXPECT_EQ("Unit : 11", last.source);

    // The text of a standard exception, here "boom", does not reach the caller: result and
    // description are the same fixed ones whatever it says.
    EXPECT_EQ(kelo::KELO_E_UNEXPECTED, kelo::runBoundary("Unit", 12, []() -> int32_t {
                  throw std::runtime_error("boom");
              }));
    last = kelo_test::takeLastException();
    EXPECT_EQ(kelo::KELO_E_UNEXPECTED, last.code);
    EXPECT_EQ("Unexpected Exception Caught", last.description);

    // The short guard reports by its result alone. A thrown number comes back as it is, but a
    // raised error turns into KELO_E_UNEXPECTED, its own code is lost, and no last error is left.
    EXPECT_EQ(-3, kelo::runShortGuard([]() -> int32_t { throw int32_t(-3); }));
    EXPECT_EQ(kelo::KELO_E_UNEXPECTED, kelo::runShortGuard([]() -> int32_t {
                  kelo::raise(kelo::KELO_E_NO_INTERFACE, "dropped", "Raiser", 6);
              }));
    EXPECT_EQ(0, kelo_test::takeLastException().code);
}

TEST_F(ErrorInfoTest, ErrorLogFormShowsSeverityComponentAndMessageId) {
    InterfaceSmartPtr<IException> error = newError();
    error->setDescription("described");
    error->setSource("Src : 9");
    error->setCode(static_cast<int32_t>(0x91015F9D));
    // The parts after the colon come from the code itself: 0x91015f9d has its top bit set, giving
    // 1, then 0x11 = 17, and 0x015f9d = 90013.
    EXPECT_EQ("described {(0x91015f9d:1, 17, 90013)@(Src : 9)}", kelo::errorLogText(error.get()));
    // A small code has nothing in its upper parts, so the whole of 20 is the message id.
    error->setCode(20);
    EXPECT_EQ("described {(0x00000014:0, 0, 20)@(Src : 9)}", kelo::errorLogText(error.get()));
}

TEST_F(ErrorInfoTest, TypeNamesAndNormalisation) {
    // Names are not unique: 11 and 12 both read String, so a name cannot be turned back into its
    // type.
    const struct {
        int32_t type;
        const char* name;
    } names[] = {{1, "32-bit Integer"}, {2, "32-bit Unsigned Integer"}, {5, "Float"}, {6, "Double"},
                 {7, "Boolean"}, {8, "Character"}, {9, "64-bit Integer"}, {10, "Bytes"}, {11, "String"},
                 {12, "String"}, {13, "16-bit Integer"}, {14, "16-bit Unsigned Integer"},
                 {15, "64-bit Unsigned Integer"}, {16, "ByteArrayLength"}};
    for (const auto& entry : names) {
        std::string name;
        EXPECT_EQ(0, kelo::ikeloTypeToString(entry.type, name));
        EXPECT_EQ(entry.name, name);
    }
    for (int32_t unsupported : {0, 3, 4, 17, -1}) {
        // A refused type empties the caller's text, so an old value cannot be mistaken for the
        // name.
        std::string name = "left";
        EXPECT_EQ(kelo::KELO_E_STREAM_TYPE, kelo::ikeloTypeToString(unsupported, name)) << unsupported;
        EXPECT_EQ("", name);
        ErrorView last = kelo_test::takeLastException();
        EXPECT_EQ(kelo::KELO_E_STREAM_TYPE, last.code);
        EXPECT_EQ(0u, last.description.rfind("ikeloTypeToString.type.invalid/unsupported", 0));
    }
    // Types 3 and 4, which have no name above, become 1 and 2, which do. The others stay as they
    // are; 99 passes with result 0 too, so normalising a type does not show that it exists.
    const struct {
        int32_t in;
        int32_t out;
    } normalised[] = {{3, 1}, {4, 2}, {1, 1}, {2, 2}, {12, 12}, {99, 99}};
    for (const auto& entry : normalised) {
        int32_t type = entry.in;
        EXPECT_EQ(0, kelo::ikeloNormalizeType(type));
        EXPECT_EQ(entry.out, type);
    }
}

TEST_F(ErrorInfoTest, StreamsAreAllocatedAsCountedObjects) {
    kelo::IInputStream* input = nullptr;
    ASSERT_EQ(0, kelo::ikeloAllocateInputStream(&input));
    ASSERT_NE(nullptr, input);
    void* again = nullptr;
    EXPECT_EQ(0, input->QueryInterface(kelo::IID_IInputStream, &again));
    EXPECT_EQ(static_cast<void*>(input), again);
    // Two references are held by now, one from the allocation and one from the query, so two calls
    // are needed.
    input->Release();
    input->Release();

    kelo::IOutputStream* output = nullptr;
    ASSERT_EQ(0, kelo::ikeloAllocateOutputStream(&output));
    void* wrong = nullptr;
    // An output stream does not answer for the input interface. The refusal adds no reference, so
    // the single Release below is enough, but it leaves an error object that is taken first.
    EXPECT_EQ(kelo::KELO_E_NO_INTERFACE, output->QueryInterface(kelo::IID_IInputStream, &wrong));
    kelo_test::takeLastException();
    output->Release();

    // A missing target is refused by result and by an error whose description names the function
    // and its argument.
    EXPECT_EQ(kelo::KELO_E_NULL_ARGUMENT, kelo::ikeloAllocateInputStream(nullptr));
    EXPECT_EQ("ikeloAllocateInputStream.stream", kelo_test::takeLastException().description);
    EXPECT_EQ(kelo::KELO_E_NULL_ARGUMENT, kelo::ikeloAllocateOutputStream(nullptr));
    EXPECT_EQ("ikeloAllocateOutputStream.stream", kelo_test::takeLastException().description);
}

}  // namespace
