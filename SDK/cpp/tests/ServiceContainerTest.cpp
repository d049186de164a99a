// The service container in process, driven through its interface with the
// service driver's own context objects.
#include "SDK/cpp/tests/KelobaseObjects.h"
#include "SDK/cpp/tests/SampleMessage.h"

#include "SDK/cpp/Allocation.h"
#include "SDK/base/core/KeloEntryPoints.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// Counts the FailureExceptions of this kind that were destroyed.
int destroyedFailures = 0;
// The destructor overrides a virtual one, so a delete through a FailureException pointer is
// counted as well. A copy made as a plain FailureException is not, which keeps the count to the
// objects a test created itself.
struct CountedFailure : public kelo::FailureException {
    CountedFailure() : kelo::FailureException("counted", 5) {}
    ~CountedFailure() override { ++destroyedFailures; }
};

// Each callback throws what the test sets (nothing by default); invoke
// echoes its input as its output first.
class ThrowingContainer : public kelo::ServiceContainer {
public:
    // The default is a lambda that does nothing, not an empty std::function: calling an empty one
    // throws std::bad_function_call, and every callback would then fail.
    std::function<void()> toThrow = [] {};
    std::string serviceName;
    SampleMessage commonData;

    // The name is recorded before toThrow runs, so it is there for a test to read even when the
    // callback then throws.
    void onCreateService(kelo::KeloSmartPtr<kelo::ServiceContext>& context) override {
        serviceName = context->getServiceName();
        toThrow();
    }
    void onDestroyService() override { toThrow(); }
    void onSessionEnter(kelo::KeloSmartPtr<kelo::SessionContext>& context) override {
        context->populateCommonData(commonData);
        toThrow();
    }
    void onSessionLeave() override { toThrow(); }
    // The input is decoded into a message and encoded again, so equal bytes at the end prove both
    // directions. When decoding throws, as for a task without input, neither the output nor
    // toThrow is reached.
    void onInvoke(kelo::KeloSmartPtr<kelo::TaskContext>& context) override {
        SampleMessage message;
        context->populateTaskInput(message);
        context->setTaskOutput(message);
        toThrow();
    }
    void onServiceInterrupt(kelo::KeloSmartPtr<kelo::ServiceContext>&) override { toThrow(); }
};

// Takes the message by value because serialize is not const. The cast selects the interface's
// serialize, which takes a plain stream pointer and returns a code, instead of the overload
// SampleMessage overrides.
std::string bodyOf(SampleMessage message) {
    kelo::InterfaceSmartPtr<kelo::IOutputStream> stream = kelo::allocateOutputStream("ServiceContainerTest");
    EXPECT_EQ(0, static_cast<kelo::ISerializeable&>(message).serialize(stream.get()));
    return cpptest::bodyOf(stream.get());
}

enum Entry { CREATE, DESTROY, ENTER, LEAVE, INVOKE, INTERRUPT };

// Drives one entry point the way the driver would and returns its code unchanged. The same encoded
// message serves as common data for the session entries and as input for invoke; the service
// entries take none.
int32_t call(ThrowingContainer& container, cpptest::DriverContexts& contexts, Entry entry) {
    const std::string body = bodyOf(SampleMessage(1, "in", true, 2));
    switch (entry) {
        case CREATE: return container.createService(contexts.service());
        case DESTROY: return container.destroyService();
        case ENTER: return container.sessionEnter(contexts.session(7, body));
        case LEAVE: return container.sessionLeave(contexts.session(7, body));
        case INVOKE: return container.invoke(contexts.task(7, 12, body));
        case INTERRUPT: return container.interruptService(contexts.service());
    }
    // Reached only with a value outside the enumeration. No expectation in these tests uses 1, so
    // such a call cannot pass for a success or an expected error.
    return 1;
}

TEST(ServiceContainerTest, WhatACallbackThrowsBecomesTheCallsCodeAndError) {
    // Throws a copy made from the changed exception, so the row using it checks that copying
    // carries over the text, the code 9 and the switched-off debug action.
    const auto fatalNoDebug = [] {
        kelo::FatalException fatal("no debug", 9);
        fatal.setCustomizedDebugActionApplied(false);
        throw kelo::FatalException(fatal);
    };
    // One row: what is thrown from which callback, the code the call must return, and the error it
    // must leave behind. The fields from attached on describe the application's own exception
    // inside that error.
    struct Case {
        const char* name;
        Entry entry;
        std::function<void()> toThrow;
        // Unsigned because the hexadecimal codes exceed the int32_t range and would not be allowed
        // to narrow in the braces; the checks cast them, so 0x86004E55 is compared as -2046800299.
        uint32_t code;
        // Null means that no error is expected. An exception's own message becomes the
        // description; without one, the description is a fixed text naming the callback, while
        // appMessage holds the exception's own default text.
        const char* description;
        // Depends on the entry as well as on the exception: failures and fatals are attached at
        // invoke, but the rows for create, destroy, leave and interrupt expect the same kinds
        // unattached, with appCode 0 and empty texts.
        bool attached;
        int32_t appCode;
        const char* appMessage;
        const char* appType;
        bool debugAction;
    } cases[] = {
        {"nothing thrown", INVOKE, [] {}, 0, nullptr, false, 0, "", "", false},
        {"failure at invoke, attached", INVOKE, [] { throw kelo::FailureException("bad input", 42); }, 0x86004E55u,
         "bad input", true, 42, "bad input", "FailureException", true},
        {"fatal without message at invoke", INVOKE, [] { throw kelo::FatalException(nullptr, 1); }, 0xC6004E5Cu,
         "A fatal application error occured during onInvoke(...)", true, 1, "No message was set for this exception.",
         "FatalException", true},
        {"a copied fatal keeps its debug action off", INVOKE, fatalNoDebug, 0xC6004E5Cu, "no debug", true, 9,
         "no debug", "FatalException", false},
        {"failure without message at invoke", INVOKE, [] { throw kelo::FailureException(); }, 0x86004E55u,
         "An application error occured during onInvoke(...)", true, 0, "No message was set for this exception.",
         "FailureException", true},
        {"fatal at create: nothing attached", CREATE, [] { throw kelo::FatalException("boom", 1); }, 0xC6004E58u,
         "boom", false, 0, "", "", false},
        {"failure without message at leave", LEAVE, [] { throw kelo::FailureException(); }, 0x86004E54u,
         "An error occured during onSessionLeave(...)", false, 0, "", "", false},
        {"another KeloException at invoke", INVOKE, [] { throw kelo::SessionException(); }, 0x86004E63u,
         "An error occured during onInvoke(...)", false, 0, "", "", false},
        {"an int at invoke", INVOKE, [] { throw 7; }, 0x86004E6Au, "Unexpected Exception Caught in onInvoke().", false,
         0, "", "", false},
        {"a standard exception at invoke", INVOKE, [] { throw std::runtime_error("x"); }, 0x86004E6Au,
         "Unexpected Exception Caught in onInvoke().", false, 0, "", "", false},
        {"a FatalExceptionPtr at invoke", INVOKE, [] { throw kelo::FatalExceptionPtr(new kelo::KeloException()); },
         0xC6004E5Cu, "A fatal application error occured during onInvoke(...)", true, 0,
         "No message was set for this exception.", "KeloException", true},
        {"a FailureException by pointer at destroy", DESTROY, [] { throw new kelo::FailureException("p", 2); },
         0x86004E52u, "p", false, 0, "", "", false},
        {"a held error object goes on with its own code", INVOKE,
         [] {
             // The thrown smart pointer keeps its own reference, so the error object outlives this
             // local one. Its code 0x86004E47 must come back as it is, not replaced by 0x86004E63
             // or 0x86004E6A as for other exceptions at invoke.
             kelo::InterfaceSmartPtr<kelo::IException> error;
             keloCreateException(static_cast<int32_t>(0x86004E47u), "held", "here", 1, &error);
             throw error;
         },
         0x86004E47u, "held", false, 0, "", "", false},
        {"fatal at interrupt", INTERRUPT, [] { throw kelo::FatalException(); }, 0xC6004EACu,
         "An error occured during onServiceInterrupt(...)", false, 0, "", "", false},
        {"failure at interrupt", INTERRUPT, [] { throw kelo::FailureException(); }, 0x86004EABu,
         "An error occured during onServiceInterrupt(...)", false, 0, "", "", false},
        {"a standard exception at interrupt", INTERRUPT, [] { throw std::runtime_error("x"); }, 0x86004EADu,
         "Unexpected Exception Caught in onServiceInterrupt().", false, 0, "", "", false},
    };
    cpptest::DriverContexts contexts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThrowingContainer container;
        container.toThrow = c.toThrow;
        // Each row starts with the error set to null, so what is read after the call belongs to
        // this row and not to an earlier one.
        keloSetException(nullptr);
        EXPECT_EQ(static_cast<int32_t>(c.code), call(container, contexts, c.entry));
        const cpptest::LastError last = cpptest::takeLastError();
        // A success has no error to compare further, and the null description must not reach the
        // string comparison below.
        if (!c.description) {
            EXPECT_EQ(0, last.code);
            continue;
        }
        EXPECT_EQ(static_cast<int32_t>(c.code), last.code);
        EXPECT_EQ(c.description, last.description);
        EXPECT_EQ(c.attached, last.attached);
        EXPECT_EQ(c.appCode, last.appCode);
        EXPECT_EQ(c.appMessage, last.appMessage);
        EXPECT_EQ(c.appType, last.appType);
        // An error object's own default debug action is true.
        EXPECT_EQ(c.attached ? c.debugAction : true, last.debugAction);
    }
}

// An exception thrown by pointer is the container's to delete, unless a
// counted pointer still holds it.
TEST(ServiceContainerTest, AnExceptionThrownByPointerIsDeletedAfterUse) {
    cpptest::DriverContexts contexts;
    ThrowingContainer container;
    container.toThrow = [] { throw new CountedFailure(); };
    // The counter is global to the file, so it is reset before the expectations on exact counts.
    destroyedFailures = 0;
    EXPECT_EQ(static_cast<int32_t>(0x86004E53u), call(container, contexts, ENTER));
    EXPECT_EQ(1, destroyedFailures);
    // Read after the exception was destroyed, so the text and the code 5 must have been carried
    // over before the delete.
    const cpptest::LastError last = cpptest::takeLastError();
    EXPECT_EQ("counted", last.description);
    EXPECT_TRUE(last.attached);
    EXPECT_EQ(5, last.appCode);

    kelo::FailureExceptionPtr shared(new CountedFailure());
    // The lambda captures the pointer by reference and throws the raw address, so shared stays the
    // only counted owner. The container has to notice that owner and leave the object alone: the
    // count stays at 1 through the call.
    container.toThrow = [&] { throw shared.get(); };
    EXPECT_EQ(static_cast<int32_t>(0x86004E53u), call(container, contexts, ENTER));
    EXPECT_EQ(1, destroyedFailures);
    // Dropping the last reference destroys the object, which takes the count from 1 to 2; a delete
    // by the container would have shown up before this.
    shared = nullptr;
    EXPECT_EQ(2, destroyedFailures);
}

TEST(ServiceContainerTest, ContextsCarryTheDriversData) {
    cpptest::DriverContexts contexts;
    ThrowingContainer container;
    EXPECT_EQ(0, container.createService(contexts.service("echo")));
    EXPECT_EQ("echo", container.serviceName);
    const SampleMessage common(3, "common", false, 4);
    EXPECT_EQ(0, container.sessionEnter(contexts.session(7, bodyOf(common))));
    EXPECT_TRUE(container.commonData == common);
    const SampleMessage input(42, "abc", true, 5);
    EXPECT_EQ(0, container.invoke(contexts.task(7, 12, bodyOf(input))));
    // Compared as hexadecimal text so that a mismatch in the binary bodies prints readably.
    EXPECT_EQ(cpptest::hex(bodyOf(input)), cpptest::hex(contexts.output()));
    // A task without input: kelobase's own error comes out as another KeloException.
    EXPECT_EQ(static_cast<int32_t>(0x86004E63u), container.invoke(contexts.task(7, 13, "")));
    // Takes the error of the failed call above, so that the description checked next comes from
    // the call with the null context.
    cpptest::takeLastError();
    // No task context at all: refused with the library's text before onInvoke could use it.
    EXPECT_EQ(static_cast<int32_t>(0x86004E63u), container.invoke(nullptr));
    EXPECT_EQ("NULL object from the library", cpptest::takeLastError().description);
}

TEST(ServiceContainerTest, UpdateIsNotImplementedAndOnlyTheVersionedIdsAreSupported) {
    cpptest::DriverContexts contexts;
    ThrowingContainer container;
    EXPECT_EQ(static_cast<int32_t>(0x86004EA7u), container.sessionUpdate(contexts.session(7, "")));
    cpptest::LastError last = cpptest::takeLastError();
    EXPECT_EQ(static_cast<int32_t>(0x86004EA7u), last.code);
    EXPECT_EQ("The ServiceContainer::updateSession has no implementation in this release.", last.description);
    EXPECT_FALSE(last.attached);

    for (const char* id : {__uuidofIObjectUnknown(), __uuidofIUserObjectUnknown(), __uuidofIVersionedServiceContainer(),
                           __uuidofIVersionedServiceContainer2()})
        EXPECT_EQ(0, container.supportsInterface(id)) << id;
    // The unversioned interface is refused although the class is a service container, and the
    // error text names the refused id.
    EXPECT_EQ(static_cast<int32_t>(0x86004E39u), container.supportsInterface(__uuidofIServiceContainer()));
    last = cpptest::takeLastError();
    EXPECT_EQ(static_cast<int32_t>(0x86004E39u), last.code);
    EXPECT_EQ(std::string("Interface not supported - ") + __uuidofIServiceContainer(), last.description);
    // The braces evaluate from left to right, so all four calls are made in this order before the
    // first result is checked.
    for (int32_t result : {container.initialize(), container.deregister(), container.loadService("file:///x"),
                           container.unloadService()})
        EXPECT_EQ(0, result);
}

}  // namespace
