// The session, its connection points, the task handles, the enumerator of
// task outputs and the exception object over recording kelobase objects.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "SDK/COM/tests/ComClients.h"
#include "SDK/COM/tests/KeloFakes.h"
#include "SDK/COM/tests/MemberTestSupport.h"
#include "SDK/COM/SessionObjects.h"

namespace kelocom {
namespace {

using namespace kelocom_test;

// An int message: OnSerialize writes value, OnDeserialize reads it back.
TestMessage* intMessage(LONG value, LONG* readBack) {
    // The caller owns the message and releases it. The read function keeps the readBack pointer,
    // so the variable behind it must live as long as the message may be read.
    auto* message = new TestMessage;
    message->write = [value](IKeloOutputStream* s) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return s->WriteInt32(v);
    };
    message->read = [readBack](IKeloInputStream* s) {
        VARIANT v;
        VariantInit(&v);
        HRESULT hr = s->ReadInt32(&v);
        // A failed read leaves *readBack as it was. intVal and lVal share the VARIANT's union, so
        // either one gives the 32-bit number.
        if (SUCCEEDED(hr)) *readBack = v.intVal;
        return hr;
    };
    return message;
}

class ComSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The object is made by activation like any client's, then attached to the fake in place
        // of a real kelobase session. A failed ASSERT here keeps the test body from running with a
        // null impl.
        impl = activate<CKeloSession>(session);
        ASSERT_NE(nullptr, impl);
        ASSERT_EQ(S_OK, impl->Attach(fake.get()));
    }
    Held<IKeloSession> session;
    CKeloSession* impl = nullptr;
    Fake<FakeSession> fake;
};

TEST_F(ComSessionTest, SendsFetchesAndCloses) {
    LONG unused = 0;
    TestMessage* message = intMessage(3, &unused);
    Held<IKeloTaskInputHandle> handle;
    EXPECT_EQ(S_OK, session->SendTaskInput(message, reinterpret_cast<IKeloTaskInputHandle**>(handle.out())));
    EXPECT_EQ(1, message->serializations.load());  // exactly once, before the call returned
    EXPECT_EQ(0, message->invokes.load());
    Held<IKeloTaskInputHandle> empty;
    // A null message is accepted and still sends a task. Its input has the size of a stream nobody
    // wrote to, which emptyStreamSize() measures, so the test does not assume that this is zero.
    EXPECT_EQ(S_OK, session->SendTaskInput(nullptr, reinterpret_cast<IKeloTaskInputHandle**>(empty.out())));
    ASSERT_EQ(2u, fake->sentSizes.size());
    EXPECT_GT(fake->sentSizes[0], emptyStreamSize());
    EXPECT_EQ(emptyStreamSize(), fake->sentSizes[1]);
    BSTR id = nullptr;
    EXPECT_EQ(S_OK, handle->get_Id(&id));
    EXPECT_EQ("41", text(id));
    SysFreeString(id);

    // A failing OnSerialize: E_FAIL with the client's kelobase text, or the fallback.
    message->write = [](IKeloOutputStream*) {
        // This text has to come back as the description of the thread's error object. Reading the
        // description also takes the error object away, so the second failure, which sets no text,
        // cannot pass with the first one's.
        keloFail(0x86004E46u, "the client's stream is full");
        return E_FAIL;
    };
    Held<IKeloTaskInputHandle> none;
    EXPECT_EQ(E_FAIL, session->SendTaskInput(message, reinterpret_cast<IKeloTaskInputHandle**>(none.out())));
    EXPECT_EQ("the client's stream is full", takeErrorDescription());
    message->write = [](IKeloOutputStream*) { return E_FAIL; };
    EXPECT_EQ(E_FAIL, session->SendTaskInput(message, reinterpret_cast<IKeloTaskInputHandle**>(none.out())));
    EXPECT_EQ("no exception detail available", takeErrorDescription());
    // Neither failure handed out a handle or reached kelobase: the fake still has the two inputs
    // sent before.
    EXPECT_EQ(nullptr, none.get());
    EXPECT_EQ(2u, fake->sentSizes.size());
    message->Release();

    Fake<FakeEnumItems> items(std::make_shared<std::vector<kelo::IObjectUnknown*>>());
    fake->outputs = items.get();
    Held<IKeloEnum> first;
    Held<IKeloEnum> second;
    EXPECT_EQ(S_OK, session->FetchTaskOutput(3, reinterpret_cast<IKeloEnum**>(first.out())));
    EXPECT_EQ(S_OK, session->FetchTaskOutputWithTimeOut(2, 10, reinterpret_cast<IKeloEnum**>(second.out())));
    // The call without a time-out arrives with -1 as its time-out, the other with the client's own
    // 10.
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>>{{3u, -1}, {2u, 10}}), fake->fetches);

    EXPECT_EQ(S_OK, session->Close());
    EXPECT_EQ((std::vector<int32_t>{1, -1}), fake->closeFlags);
    // The id can still be read after Close().
    EXPECT_EQ(S_OK, session->get_Id(&id));
    EXPECT_EQ("12", text(id));
    SysFreeString(id);
}

TEST_F(ComSessionTest, ConnectionPointsTakeSinksAndNeverCallThem) {
    Held<IConnectionPointContainer> container;
    // A client finds the connection points through the container, by the interface its sink
    // implements. IDispatch belongs to neither of the two points found here, so asking for it
    // fails.
    ASSERT_EQ(S_OK, session->QueryInterface(IID_IConnectionPointContainer, container.out()));
    Held<IConnectionPoint> events;
    Held<IConnectionPoint> changes;
    ASSERT_EQ(S_OK, container->FindConnectionPoint(iidOf("_IKeloSessionEvents"),
                                                   reinterpret_cast<IConnectionPoint**>(events.out())));
    ASSERT_EQ(S_OK, container->FindConnectionPoint(IID_IPropertyNotifySink,
                                                   reinterpret_cast<IConnectionPoint**>(changes.out())));
    IConnectionPoint* unknownPoint = nullptr;
    EXPECT_EQ(CONNECT_E_NOCONNECTION, container->FindConnectionPoint(IID_IDispatch, &unknownPoint));

    // The event sink lives on the heap and goes with its last Release, while the property sink is
    // on the stack. The session must therefore have given back its reference to the latter before
    // this scope ends, which the count of 1 near the end confirms.
    auto* eventSink = new TestEventSink;
    TestPropertySink propertySink;
    DWORD eventCookie = 0;
    DWORD propertyCookie = 0;
    EXPECT_EQ(S_OK, events->Advise(eventSink, &eventCookie));
    EXPECT_EQ(S_OK, changes->Advise(&propertySink, &propertyCookie));
    EXPECT_NE(0u, eventCookie);
    EXPECT_NE(0u, propertyCookie);
    // Starts at 7, so the zero below shows that a refused Advise clears the cookie.
    DWORD refused = 7;
    EXPECT_EQ(CONNECT_E_CANNOTCONNECT, events->Advise(&propertySink, &refused));  // lacks the interface
    EXPECT_EQ(0u, refused);

    // The session's work fires nothing.
    LONG unused = 0;
    TestMessage* message = intMessage(1, &unused);
    Held<IKeloTaskInputHandle> handle;
    EXPECT_EQ(S_OK, session->SendTaskInput(message, reinterpret_cast<IKeloTaskInputHandle**>(handle.out())));
    EXPECT_EQ(S_OK, session->Close());
    message->Release();
    EXPECT_EQ(0, eventSink->invokes.load());
    EXPECT_EQ(0, propertySink.calls.load());

    // No Advise on this point returned this cookie. The call must fail without dropping the sink,
    // as the next line still disconnects it with the right cookie; using that cookie a second time
    // fails again.
    EXPECT_EQ(CONNECT_E_NOCONNECTION, events->Unadvise(eventCookie + 100));
    EXPECT_EQ(S_OK, events->Unadvise(eventCookie));
    EXPECT_EQ(CONNECT_E_NOCONNECTION, events->Unadvise(eventCookie));
    // What is left is the test's own reference, so Unadvise released the one taken by Advise.
    EXPECT_EQ(1u, eventSink->refs());
    EXPECT_EQ(S_OK, changes->Unadvise(propertyCookie));
    EXPECT_EQ(1u, propertySink.refs.load());
    EXPECT_EQ(static_cast<HRESULT>(0x80040200u), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(static_cast<HRESULT>(0x80040202u), CONNECT_E_CANNOTCONNECT);
    eventSink->Release();
}

// Three task outputs (ids 1, 2, 3) behind a fresh enumerator.
class ComEnumTest : public ::testing::Test {
protected:
    // Each handle is made with one reference, which belongs to the items vector until TearDown
    // releases it. The fake was built on the same vector while it was still empty, so it sees the
    // handles added here.
    void SetUp() override {
        for (int i = 1; i <= 3; ++i) {
            auto* handle = new FakeTaskOutputHandle;
            handle->id = std::to_string(i);
            items->push_back(static_cast<kelo::ITaskOutputHandle*>(handle));
        }
        ASSERT_NE(nullptr, activate<CKeloEnum>(enumeration));
        // Attach comes before any use of the enumerator, since it supplies the items. The cast
        // reaches IInternalInit from the client's interface pointer.
        ASSERT_EQ(S_OK, dynamic_cast<IInternalInit*>(enumeration.get())->Attach(fake.get()));
        ASSERT_EQ(S_OK, enumeration->QueryInterface(IID_IEnumVARIANT, variants.out()));
    }
    void TearDown() override {
        for (kelo::IObjectUnknown* item : *items) item->Release();
    }
    // The task ids of the handles fetched by one Next, with its result.
    static std::string next(IEnumVARIANT* from, ULONG count, HRESULT* hr) {
        // One element more than asked for, so that Next gets a real array even when count is 0.
        std::vector<VARIANT> got(count + 1);
        for (VARIANT& v : got) VariantInit(&v);
        // Starts at 99, so a result that begins with "0:" shows that Next wrote the number itself.
        ULONG fetched = 99;
        *hr = from->Next(count, got.data(), &fetched);
        // The result is the number fetched, a colon and the ids run together: "2:23" means two
        // handles, with ids 2 and 3.
        std::string ids = std::to_string(fetched) + ":";
        for (ULONG i = 0; i < fetched; ++i) {
            EXPECT_EQ(VT_DISPATCH, got[i].vt);
            void* handle = nullptr;
            EXPECT_EQ(S_OK, got[i].pdispVal->QueryInterface(iidOf("IKeloTaskOutputHandle"), &handle));
            BSTR id = nullptr;
            static_cast<IKeloTaskOutputHandle*>(handle)->get_Id(&id);
            ids += text(id);
            SysFreeString(id);
            // Gives back the reference from QueryInterface; the VariantClear after it releases the
            // one that Next put into the VARIANT.
            static_cast<IUnknown*>(handle)->Release();
            VariantClear(&got[i]);
        }
        return ids;
    }

    // Declared before fake, whose initialiser uses it.
    std::shared_ptr<std::vector<kelo::IObjectUnknown*>> items = std::make_shared<std::vector<kelo::IObjectUnknown*>>();
    Fake<FakeEnumItems> fake{items};
    Held<IKeloEnum> enumeration;
    Held<IEnumVARIANT> variants;
};

TEST_F(ComEnumTest, NextCountsTheBatchAndTheEnd) {
    LONG count = 0;
    EXPECT_EQ(S_OK, enumeration->get_Count(&count));
    EXPECT_EQ(3, count);
    Held<IUnknown> newEnum;
    ASSERT_EQ(S_OK, enumeration->get__NewEnum(reinterpret_cast<IUnknown**>(newEnum.out())));
    Held<IEnumVARIANT> viaNewEnum;
    EXPECT_EQ(S_OK, newEnum->QueryInterface(IID_IEnumVARIANT, viaNewEnum.out()));

    HRESULT hr = E_FAIL;
    // Asking for nothing succeeds with S_OK. S_FALSE is kept for a call that asks for items when
    // none are left, as the last call of this group shows.
    EXPECT_EQ("0:", next(variants.get(), 0, &hr));
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ("1:1", next(variants.get(), 1, &hr));
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ("2:23", next(variants.get(), 10, &hr));  // a short batch is S_OK
    EXPECT_EQ(S_OK, hr);
    EXPECT_EQ("0:", next(variants.get(), 10, &hr));
    EXPECT_EQ(S_FALSE, hr);

    EXPECT_EQ(S_OK, variants->Reset());
    // Passes over ids 1 and 2, which leaves only 3 for a batch of ten.
    EXPECT_EQ(S_OK, variants->Skip(2));
    EXPECT_EQ("1:3", next(variants.get(), 10, &hr));

    // A clone walks on its own.
    EXPECT_EQ(S_OK, variants->Reset());
    EXPECT_EQ("1:1", next(variants.get(), 1, &hr));
    Held<IEnumVARIANT> clone;
    ASSERT_EQ(S_OK, variants->Clone(reinterpret_cast<IEnumVARIANT**>(clone.out())));
    // The original already stands behind id 1, yet the clone yields all three: it starts at the
    // first item and does not take over the position. The original then goes on with id 2, unmoved
    // by the clone.
    EXPECT_EQ("3:123", next(clone.get(), 3, &hr));
    EXPECT_EQ("1:2", next(variants.get(), 1, &hr));
}

TEST_F(ComEnumTest, AFailingGetNextFailsTheBatch) {
    // Counted from zero, so the first item is read and the second fails. Next then reports 0
    // fetched, not 1: a batch that breaks off gives the client nothing.
    fake->failAt = 1;
    HRESULT hr = S_OK;
    EXPECT_EQ("0:", next(variants.get(), 3, &hr));
    EXPECT_EQ(E_FAIL, hr);
    EXPECT_EQ("fake: the next item cannot be read", takeErrorDescription());
    // The first handle, fetched before the failure, was let go again.
    EXPECT_EQ(1, dynamic_cast<FakeObject*>((*items)[0])->refs());
}

class ComTaskOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(nullptr, activate<CKeloTaskOutputHandle>(handle));
        ASSERT_EQ(S_OK, dynamic_cast<IInternalInit*>(handle.get())->Attach(fake.get()));
    }
    Held<IKeloTaskOutputHandle> handle;
    Fake<FakeTaskOutputHandle> fake;
};

TEST_F(ComTaskOutputTest, IsSuccessfulOnlyForExactlyOne) {
    // The value 2 shows that the octet is compared with 1 and not merely tested for being
    // non-zero.
    const std::vector<std::pair<uint8_t, VARIANT_BOOL>> cases = {{1, VARIANT_TRUE}, {0, VARIANT_FALSE}, {2, VARIANT_FALSE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.first));
        fake->successful = c.first;
        // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so a call that wrote nothing would
        // be noticed.
        VARIANT_BOOL successful = 7;
        EXPECT_EQ(S_OK, handle->get_IsSuccessful(&successful));
        EXPECT_EQ(c.second, successful);
    }
}

TEST_F(ComTaskOutputTest, PopulateTaskOutputFillsTheClientsMessage) {
    // A null argument and a pointer to a null message are both refused with E_INVALIDARG.
    EXPECT_EQ(E_INVALIDARG, handle->PopulateTaskOutput(nullptr));
    IKeloMessage* none = nullptr;
    EXPECT_EQ(E_INVALIDARG, handle->PopulateTaskOutput(&none));

    // Makes a new stream on each call, holding the number that the message's read function should
    // deliver into seen.
    fake->message = [] { return &(new ScriptedInputStream)->add(1, int32_t{42}); };
    LONG seen = 0;
    TestMessage* message = intMessage(0, &seen);
    IKeloMessage* reference = message;
    EXPECT_EQ(S_OK, handle->PopulateTaskOutput(&reference));
    EXPECT_EQ(42, seen);
    EXPECT_EQ(message, reference);  // left as it was
    EXPECT_EQ(0, message->invokes.load());

    // The client's failure is the call's result, with its own error object.
    message->read = [](IKeloInputStream*) {
        // Builds an error object as a client would: the description is set through
        // ICreateErrorInfo, and SetErrorInfo takes the IErrorInfo side. It keeps its own
        // reference, so both local ones are released here.
        IErrorInfo* own = nullptr;
        ICreateErrorInfo* made = nullptr;
        CreateErrorInfo(&made);
        made->SetDescription(u"the client could not read it");
        made->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&own));
        made->Release();
        SetErrorInfo(0, own);
        own->Release();
        // Differs from E_FAIL, so the check below can tell the client's own result from a general
        // failure.
        return static_cast<HRESULT>(0x80070005u);
    };
    EXPECT_EQ(static_cast<HRESULT>(0x80070005u), handle->PopulateTaskOutput(&reference));
    EXPECT_EQ("the client could not read it", takeErrorDescription());

    // No output: kelobase's failure.
    fake->message = nullptr;
    EXPECT_EQ(E_FAIL, handle->PopulateTaskOutput(&reference));
    EXPECT_EQ("Invalid State - no output", takeErrorDescription());
    message->Release();
}

TEST_F(ComTaskOutputTest, ExceptionGivesTheLow24BitsAndACachedText) {
    Held<IKeloCOMException> none;
    // With no exception in the fake the call fails and explains why, instead of succeeding with a
    // null object.
    EXPECT_EQ(E_FAIL, handle->GetException(reinterpret_cast<IKeloCOMException**>(none.out())));
    EXPECT_EQ("Invalid State - no exception", takeErrorDescription());

    // The code is the failure number masked with 0xFFFFFF: 0x86004E38 leaves 0x4E38, which is
    // 20024. The mask also clears the sign bit, so 0xFFFFFFFF becomes 16777215 and not -1.
    const std::vector<std::pair<uint32_t, LONG>> codes = {{0x86004E38u, 20024}, {0xFFFFFFFFu, 0xFFFFFF}, {0x00000005u, 5}};
    for (const auto& c : codes) {
        SCOPED_TRACE(c.first);
        Fake<FakeException> failure("the task failed", c.first);
        fake->exception = failure.get();
        Held<IKeloCOMException> exception;
        ASSERT_EQ(S_OK, handle->GetException(reinterpret_cast<IKeloCOMException**>(exception.out())));
        LONG code = 0;
        EXPECT_EQ(S_OK, exception->GetErrorCode(&code));
        EXPECT_EQ(c.second, code);
        // Both calls return a text of their own for the client to free, though the kelobase
        // exception is asked for its description only once, as the count after the loop shows.
        for (int i = 0; i < 2; ++i) {
            BSTR reason = nullptr;
            EXPECT_EQ(S_OK, exception->What(&reason));
            EXPECT_EQ("the task failed", text(reason));
            SysFreeString(reason);
        }
        EXPECT_EQ(1, failure->descriptionCalls);
        // failure ends with this turn of the loop, so the fake must not keep pointing to it.
        fake->exception = nullptr;
    }
}

}  // namespace
}  // namespace kelocom
