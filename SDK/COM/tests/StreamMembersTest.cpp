// The stream objects over recording and scripted kelobase streams, the
// message proxy and the service-side contexts.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "SDK/COM/tests/ComClients.h"
#include "SDK/COM/tests/KeloFakes.h"
#include "SDK/COM/tests/MemberTestSupport.h"
#include "SDK/COM/MessageProxy.h"
#include "SDK/COM/StreamObjects.h"

namespace kelocom {
namespace {

using namespace kelocom_test;

VARIANT variantOf(VARTYPE vt) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    return v;
}

// A one-dimensional byte array holding 0, 1, ..., count - 1.
SAFEARRAY* bytes(ULONG count) {
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, count);
    uint8_t* data = nullptr;
    SafeArrayAccessData(array, reinterpret_cast<void**>(&data));
    for (ULONG i = 0; i < count; ++i) data[i] = static_cast<uint8_t>(i);
    SafeArrayUnaccessData(array);
    return array;
}

// "<vt>:<value>" of a VARIANT a read returned.
std::string describe(const VARIANT& v) {
    std::string value;
    switch (v.vt) {
    case VT_INT: value = std::to_string(v.intVal); break;
    case VT_UINT: value = std::to_string(v.uintVal); break;
    case VT_I8: value = std::to_string(v.llVal); break;
    case VT_UI8: value = std::to_string(v.ullVal); break;
    case VT_BOOL: value = v.boolVal == VARIANT_TRUE ? "true" : v.boolVal == VARIANT_FALSE ? "false" : "other"; break;
    case VT_I2: value = std::to_string(v.iVal); break;
    case VT_UI2: value = std::to_string(v.uiVal); break;
    case VT_R4: value = std::to_string(v.fltVal); break;
    case VT_R8: value = std::to_string(v.dblVal); break;
    case VT_BSTR: value = v.bstrVal ? BstrToUtf8(v.bstrVal) : "(null)"; break;
    case VT_ARRAY | VT_UI1: {
        LONG lower = -1;
        LONG upper = -1;
        SafeArrayGetLBound(v.parray, 1, &lower);
        SafeArrayGetUBound(v.parray, 1, &upper);
        value = "dims=" + std::to_string(SafeArrayGetDim(v.parray)) + ",lower=" + std::to_string(lower) + ",";
        uint8_t* data = nullptr;
        SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&data));
        value.append(reinterpret_cast<char*>(data), static_cast<size_t>(upper - lower + 1));
        SafeArrayUnaccessData(v.parray);
        break;
    }
    default: value = "?";
    }
    return std::to_string(v.vt) + ":" + value;
}

TEST(ComStreamTest, WritesCheckTheVariantTypeAndWriteTheItems) {
    SAFEARRAY* ten = bytes(10);
    SAFEARRAYBOUND square[2] = {{2, 0}, {2, 0}};
    SAFEARRAY* twoDimensions = SafeArrayCreate(VT_UI1, 2, square);
    auto array = [](SAFEARRAY* a) {
        VARIANT v = variantOf(VT_ARRAY | VT_UI1);
        v.parray = a;
        return v;
    };
    auto i4 = [](LONG x) {
        VARIANT v = variantOf(VT_I4);
        v.lVal = x;
        return v;
    };
    auto typed = [](VARTYPE vt, std::function<void(VARIANT&)> set) {
        VARIANT v = variantOf(vt);
        set(v);
        return v;
    };
    BSTR empty = SysAllocString(u"");
    BSTR accented = Utf8ToBstr("\xC3\xA9");
    const std::string refusedArray = "The data type provided is not a valid Byte Array and cannot be written to the "
                                     "stream using this method.";
    const std::string combination = "Invalid offset and length combination. The combination of the \"offset\" and "
                                    "\"length\" specified is greater than the total amount of data available.";
    struct Case {
        const char* name;
        std::function<HRESULT(IKeloOutputStream*)> call;
        HRESULT hr;
        std::string description;
        std::vector<Item> items;
    };
    const std::vector<Case> cases = {
        {"Int32 of VT_I4", [&](IKeloOutputStream* s) { return s->WriteInt32(i4(-7)); }, S_OK, "<none>", {{1, "-7"}}},
        {"Int32 of VT_INT", [&](IKeloOutputStream* s) { return s->WriteInt32(typed(VT_INT, [](VARIANT& v) { v.intVal = 5; })); },
         S_OK, "<none>", {{1, "5"}}},
        {"Int32 of VT_I2", [&](IKeloOutputStream* s) { return s->WriteInt32(typed(VT_I2, [](VARIANT& v) { v.iVal = 5; })); },
         E_INVALIDARG,
         "The data type provided is not a valid 32-bit Integer and cannot be written to the stream using WriteInt32 "
         "method.",
         {}},
        {"Int64 of VT_I4", [&](IKeloOutputStream* s) { return s->WriteInt64(i4(1)); }, E_INVALIDARG,
         "The data type provided is not a valid 64-bit Integer and cannot be written to the stream using WriteInt64 "
         "method.",
         {}},
        {"Int64", [&](IKeloOutputStream* s) { return s->WriteInt64(typed(VT_I8, [](VARIANT& v) { v.llVal = -5000000000LL; })); },
         S_OK, "<none>", {{9, "-5000000000"}}},
        {"UInt16 of VT_I4", [&](IKeloOutputStream* s) { return s->WriteUInt16(i4(1)); }, E_INVALIDARG,
         "The value type provided is not a valid 16-bit Unsigned Integer and connot be written to the stream using "
         "WriteUInt16 method.",
         {}},
        {"Float of VT_R8", [&](IKeloOutputStream* s) { return s->WriteFloat(typed(VT_R8, [](VARIANT& v) { v.dblVal = 1; })); },
         E_INVALIDARG,
         "The value type provided is not a valid Float and connot be written to the stream using WriteFloat method.", {}},
        {"String of VT_I4", [&](IKeloOutputStream* s) { return s->WriteString(i4(1)); }, E_INVALIDARG,
         "The data type provided is not a valid string and cannot be written to the stream using WriteString method.",
         {}},
        {"each scalar kind",
         [&](IKeloOutputStream* s) {
             HRESULT hr = s->WriteUInt32(typed(VT_UINT, [](VARIANT& v) { v.uintVal = 4000000000u; }));
             hr |= s->WriteUInt64(typed(VT_UI8, [](VARIANT& v) { v.ullVal = 18000000000000000000ull; }));
             hr |= s->WriteInt16(typed(VT_I2, [](VARIANT& v) { v.iVal = -3; }));
             hr |= s->WriteUInt16(typed(VT_UI2, [](VARIANT& v) { v.uiVal = 65000; }));
             hr |= s->WriteFloat(typed(VT_R4, [](VARIANT& v) { v.fltVal = 1.5f; }));
             hr |= s->WriteDouble(typed(VT_R8, [](VARIANT& v) { v.dblVal = 2.25; }));
             hr |= s->WriteBoolean(typed(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }));
             hr |= s->WriteBoolean(typed(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_FALSE; }));
             return hr;
         },
         S_OK, "<none>",
         {{2, "4000000000"}, {15, "18000000000000000000"}, {13, "-3"}, {14, "65000"}, {5, "1.500000"},
          {6, "2.250000"}, {7, "1"}, {7, "0"}}},
        // The characters item only for a length above 0, as the other bindings read it.
        {"empty String", [&](IKeloOutputStream* s) { return s->WriteString(typed(VT_BSTR, [&](VARIANT& v) { v.bstrVal = empty; })); },
         S_OK, "<none>", {{11, "0"}}},
        {"String of two octets", [&](IKeloOutputStream* s) { return s->WriteString(typed(VT_BSTR, [&](VARIANT& v) { v.bstrVal = accented; })); },
         S_OK, "<none>", {{11, "2"}, {12, "\xC3\xA9"}}},
        {"null byte array", [&](IKeloOutputStream* s) { return s->WriteByteArray(array(nullptr), 3, 3); }, S_OK, "<none>",
         {{16, "-1"}}},
        {"length 0 at any offset", [&](IKeloOutputStream* s) { return s->WriteByteArray(array(ten), 99, 0); }, S_OK,
         "<none>", {{16, "0"}}},
        {"offset 4, length 6", [&](IKeloOutputStream* s) { return s->WriteByteArray(array(ten), 4, 6); }, S_OK, "<none>",
         {{16, "6"}, {10, std::string("\x04\x05\x06\x07\x08\x09")}}},
        {"offset 5, length 6", [&](IKeloOutputStream* s) { return s->WriteByteArray(array(ten), 5, 6); }, E_UNEXPECTED,
         combination, {{16, "6"}}},
        {"offset -1", [&](IKeloOutputStream* s) { return s->WriteByteArray(array(ten), -1, 2); }, E_UNEXPECTED,
         "Invalid offset specified. Ensure that the offset is a valid index in the array.", {{16, "2"}}},
        {"length -2", [&](IKeloOutputStream* s) { return s->WriteByteArray(array(ten), 0, -2); }, E_UNEXPECTED,
         "Invalid length specified. Ensure that the length is not a negative value.", {{16, "-2"}}},
        {"length 11 of 10", [&](IKeloOutputStream* s) { return s->WriteByteArray(array(ten), 0, 11); }, E_UNEXPECTED,
         "Invalid length specified. Ensure that the length is not greater than the total amount of data available.",
         {{16, "11"}}},
        {"two dimensions", [&](IKeloOutputStream* s) { return s->WriteByteArray(array(twoDimensions), 0, 1); },
         E_INVALIDARG,
         "Cannot serialize a multi-dimensional byte array. Ensure the byte array being written has only one dimension.",
         {}},
        {"byte array of VT_I4", [&](IKeloOutputStream* s) { return s->WriteByteArray(i4(1), 0, 1); }, E_INVALIDARG,
         refusedArray, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Held<IKeloOutputStream> stream;
        CKeloOutputStream* impl = activate<CKeloOutputStream>(stream);
        ASSERT_NE(nullptr, impl);
        Fake<RecordingOutputStream> recorded;
        ASSERT_EQ(S_OK, impl->Attach(recorded.get()));
        EXPECT_EQ(c.hr, c.call(stream.get()));
        EXPECT_EQ(c.description, takeErrorDescription());
        EXPECT_EQ(c.items, recorded->items);
    }
    SysFreeString(empty);
    SysFreeString(accented);
    SafeArrayDestroy(ten);
    SafeArrayDestroy(twoDimensions);
}

TEST(ComStreamTest, WritesIntoRealStreamsAndReportKelobaseFailures) {
    Held<IKeloOutputStream> stream;
    CKeloOutputStream* impl = activate<CKeloOutputStream>(stream);
    KeloObjectUnknown* real = nullptr;
    ASSERT_EQ(0, keloAllocateOutputStream(&real));
    ASSERT_EQ(S_OK, impl->Attach(real));
    VARIANT number = variantOf(VT_I4);
    number.lVal = 1;
    EXPECT_EQ(S_OK, stream->WriteInt32(number));
    kelo::IOutputStream* output = nullptr;
    real->QueryInterface(__uuidofIOutputStream(), reinterpret_cast<void**>(&output));
    uint32_t size = 0;
    output->getSize(&size);
    EXPECT_GT(size, emptyStreamSize());
    output->Release();
    real->Release();

    // An unknown item type in kelobase's stream: E_FAIL with kelobase's text.
    Held<IKeloInputStream> input;
    CKeloInputStream* inputImpl = activate<CKeloInputStream>(input);
    KeloObjectUnknown* empty = nullptr;
    ASSERT_EQ(0, keloAllocateInputStream(&empty));
    ASSERT_EQ(S_OK, inputImpl->Attach(empty));
    empty->Release();
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(E_FAIL, input->ReadInt32(&out));
    EXPECT_NE(std::string::npos, takeErrorDescription().find("empty input stream"));
}

TEST(ComStreamTest, ReadsGiveTheirVariantTypes) {
    const std::string shortStream = "InputStream: a value could not be read, too few octets are left in the stream.";
    using Script = std::function<void(ScriptedInputStream&)>;
    using Read = std::function<HRESULT(IKeloInputStream*, VARIANT*)>;
    struct Case {
        const char* name;
        Script items;
        Read read;
        HRESULT hr;
        std::string result;       // describe() of the VARIANT
        std::string description;  // of the error object
    };
    const std::vector<Case> cases = {
        {"Int32 as VT_INT", [](ScriptedInputStream& s) { s.add(1, int32_t{-5}); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadInt32(v); }, S_OK, "22:-5", "<none>"},
        {"UInt32 as VT_UINT", [](ScriptedInputStream& s) { s.add(2, uint32_t{4000000000u}); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadUInt32(v); }, S_OK, "23:4000000000", "<none>"},
        {"Int64", [](ScriptedInputStream& s) { s.add(9, int64_t{-5000000000LL}); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadInt64(v); }, S_OK, "20:-5000000000", "<none>"},
        {"UInt64", [](ScriptedInputStream& s) { s.add(15, uint64_t{18000000000000000000ull}); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadUInt64(v); }, S_OK, "21:18000000000000000000", "<none>"},
        {"Boolean true", [](ScriptedInputStream& s) { s.add(7, uint8_t{1}); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadBoolean(v); }, S_OK, "11:true", "<none>"},
        {"Boolean false", [](ScriptedInputStream& s) { s.add(7, uint8_t{0}); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadBoolean(v); }, S_OK, "11:false", "<none>"},
        {"Int16", [](ScriptedInputStream& s) { s.add(13, int16_t{-3}); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadInt16(v); }, S_OK, "2:-3", "<none>"},
        {"UInt16", [](ScriptedInputStream& s) { s.add(14, uint16_t{65000}); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadUInt16(v); }, S_OK, "18:65000", "<none>"},
        {"Float", [](ScriptedInputStream& s) { s.add(5, 1.5f); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadFloat(v); }, S_OK, "4:1.500000", "<none>"},
        {"Double", [](ScriptedInputStream& s) { s.add(6, 2.25); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadDouble(v); }, S_OK, "5:2.250000", "<none>"},
        {"another item type", [](ScriptedInputStream& s) { s.add(2, uint32_t{1}); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadInt32(v); }, E_FAIL, "0:?",
         "fake: the next item has another type"},
        // Written by the C++ API for "": the length item alone.
        {"empty String", [](ScriptedInputStream& s) { s.add(11, int32_t{0}); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadString(v); }, S_OK, "8:", "<none>"},
        {"null String", [](ScriptedInputStream& s) { s.add(11, int32_t{-1}); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadString(v); }, S_OK, "8:", "<none>"},
        {"String of two octets", [](ScriptedInputStream& s) { s.add(11, int32_t{2}).addOctets(12, "\xC3\xA9"); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadString(v); }, S_OK, "8:\xC3\xA9", "<none>"},
        // A peer's length beyond what the stream holds is refused before anything is allocated.
        {"String longer than the stream",
         [](ScriptedInputStream& s) { s.add(11, int32_t{0x7FFFFFF0}).addOctets(12, "12345678"); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadString(v); }, E_FAIL, "0:?", shortStream},
        {"String length -2", [](ScriptedInputStream& s) { s.add(11, int32_t{-2}); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadString(v); }, E_FAIL, "0:?", shortStream},
        {"null byte array", [](ScriptedInputStream& s) { s.add(16, int32_t{-1}); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadByteArray(v); }, S_OK, "8209:dims=1,lower=0,", "<none>"},
        {"empty byte array", [](ScriptedInputStream& s) { s.add(16, int32_t{0}); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadByteArray(v); }, S_OK, "8209:dims=1,lower=0,", "<none>"},
        {"byte array", [](ScriptedInputStream& s) { s.add(16, int32_t{3}).addOctets(10, "abc"); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadByteArray(v); }, S_OK, "8209:dims=1,lower=0,abc",
         "<none>"},
        {"byte array longer than the stream",
         [](ScriptedInputStream& s) { s.add(16, int32_t{0x7FFFFFF0}).addOctets(10, "abc"); },
         [](IKeloInputStream* s, VARIANT* v) { return s->ReadByteArray(v); }, E_FAIL, "0:?", shortStream},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Held<IKeloInputStream> stream;
        CKeloInputStream* impl = activate<CKeloInputStream>(stream);
        ASSERT_NE(nullptr, impl);
        Fake<ScriptedInputStream> scripted;
        c.items(*scripted.get());
        ASSERT_EQ(S_OK, impl->Attach(scripted.get()));
        VARIANT out;
        VariantInit(&out);
        EXPECT_EQ(c.hr, c.read(stream.get(), &out));
        EXPECT_EQ(c.result, describe(out));
        EXPECT_EQ(c.description, takeErrorDescription());
        VariantClear(&out);
    }
}

TEST(ComMessageProxyTest, SerialisesThroughTheDualInterface) {
    registerServer();
    // No message: nothing written, success.
    Fake<RecordingOutputStream> recorded;
    EXPECT_EQ(0, CKeloMessageProxy(nullptr).serialize(recorded.get()));
    EXPECT_TRUE(recorded->items.empty());

    auto* message = new TestMessage;
    message->write = [](IKeloOutputStream* s) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = 3;
        return s->WriteInt32(v);
    };
    message->read = [](IKeloInputStream* s) {
        VARIANT v;
        VariantInit(&v);
        HRESULT hr = s->ReadInt32(&v);
        return SUCCEEDED(hr) && v.intVal == 42 ? S_OK : E_FAIL;
    };
    EXPECT_EQ(0, CKeloMessageProxy(message).serialize(recorded.get()));
    EXPECT_EQ((std::vector<Item>{{1, "3"}}), recorded->items);
    Fake<ScriptedInputStream> input;
    input->add(1, int32_t{42});
    EXPECT_EQ(0, CKeloMessageProxy(message).deserialize(input.get()));
    EXPECT_EQ(0, message->invokes.load());

    // A failing member: 0x80000001 either way.
    message->write = [](IKeloOutputStream*) { return E_FAIL; };
    EXPECT_EQ(static_cast<int32_t>(0x80000001u), CKeloMessageProxy(message).serialize(recorded.get()));
    Fake<ScriptedInputStream> wrong;
    wrong->add(2, uint32_t{42});
    EXPECT_EQ(static_cast<int32_t>(0x80000001u), CKeloMessageProxy(message).deserialize(wrong.get()));
    EXPECT_EQ(1, message->refs());  // the proxies let go of it
    message->Release();
}

TEST(ComContextTest, TaskContextGivesIdsInputAndOutput) {
    Held<IKeloTaskContext> context;
    CKeloTaskContext* impl = activate<CKeloTaskContext>(context);
    Fake<FakeTaskContext> task;
    task->input = [] { return &(new ScriptedInputStream)->add(1, int32_t{42}); };
    ASSERT_EQ(S_OK, impl->Attach(task.get()));

    BSTR sessionId = nullptr;
    BSTR taskId = nullptr;
    EXPECT_EQ(S_OK, context->get_SessionId(&sessionId));
    EXPECT_EQ(S_OK, context->get_TaskId(&taskId));
    EXPECT_EQ("12", text(sessionId));
    EXPECT_EQ("99", text(taskId));
    SysFreeString(sessionId);
    SysFreeString(taskId);

    EXPECT_EQ(E_INVALIDARG, context->PopulateTaskInput(nullptr));
    auto* message = new TestMessage;
    LONG seen = 0;
    message->read = [&](IKeloInputStream* s) {
        VARIANT v;
        VariantInit(&v);
        HRESULT hr = s->ReadInt32(&v);
        seen = v.intVal;
        return hr;
    };
    EXPECT_EQ(S_OK, context->PopulateTaskInput(message));
    EXPECT_EQ(42, seen);

    // A failing OnDeserialize with no kelobase detail.
    message->read = [](IKeloInputStream*) { return E_FAIL; };
    EXPECT_EQ(E_FAIL, context->PopulateTaskInput(message));
    EXPECT_EQ("no exception detail available", takeErrorDescription());

    // A null message sets an empty output; a message its items.
    EXPECT_EQ(S_OK, context->SetTaskOutput(nullptr));
    EXPECT_EQ(S_OK, context->SetTaskOutput(message));
    ASSERT_EQ(2u, task->outputSizes.size());
    EXPECT_EQ(emptyStreamSize(), task->outputSizes[0]);
    EXPECT_EQ(emptyStreamSize(), task->outputSizes[1]);  // its OnSerialize writes nothing
    message->write = [](IKeloOutputStream* s) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        return s->WriteInt32(v);
    };
    EXPECT_EQ(S_OK, context->SetTaskOutput(message));
    EXPECT_GT(task->outputSizes[2], emptyStreamSize());

    EXPECT_EQ(S_OK, context->DiscardTaskInput());
    EXPECT_EQ(1, task->discards);
    message->Release();
}

TEST(ComContextTest, SessionContextGivesItsCommonData) {
    Held<IKeloSessionContext> context;
    CKeloSessionContext* impl = activate<CKeloSessionContext>(context);
    Fake<FakeSessionContext> session;
    ASSERT_EQ(S_OK, impl->Attach(session.get()));
    EXPECT_EQ(E_INVALIDARG, context->PopulateCommonData(nullptr));

    auto* message = new TestMessage;
    // No common data: kelobase's failure.
    EXPECT_EQ(E_FAIL, context->PopulateCommonData(message));
    EXPECT_EQ("fake: no common data", takeErrorDescription());
    EXPECT_EQ(0, message->deserializations.load());

    session->commonData = [] { return &(new ScriptedInputStream)->add(11, int32_t{0}); };
    std::string seen = "unset";
    message->read = [&](IKeloInputStream* s) {
        VARIANT v;
        VariantInit(&v);
        HRESULT hr = s->ReadString(&v);
        seen = BstrToUtf8(v.bstrVal);
        VariantClear(&v);
        return hr;
    };
    EXPECT_EQ(S_OK, context->PopulateCommonData(message));
    EXPECT_EQ("", seen);
    BSTR id = nullptr;
    EXPECT_EQ(S_OK, context->get_SessionId(&id));
    EXPECT_EQ("12", text(id));
    SysFreeString(id);
    EXPECT_EQ(S_OK, context->DiscardCommonData());
    EXPECT_EQ(1, session->discards);
    message->Release();
}

}  // namespace
}  // namespace kelocom
