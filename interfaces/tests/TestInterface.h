#ifndef INTERFACES_TESTS_TESTINTERFACE_H
#define INTERFACES_TESTS_TESTINTERFACE_H

// A small interface described as every remote interface is, covering each
// argument kind, for the tests of the pattern.

#include "interfaces/marshal/RemoteInterface.h"
#include "interfaces/marshal/WireRecords.h"

#include <atomic>
#include <cstdint>

// A callback handle: two words of which nothing travels.
struct TestCallBack {
    uint32_t first;
    uint32_t second;
};

// A record held by value: a number and a text.
struct TestPoint {
    int32_t x = 0;
    ACE_CString label;
};

// A record held by pointer that counts its live copies, so tests can see
// that every one read is freed.
struct TestToken {
    static inline std::atomic<int> live{0};
    TestToken() { ++live; }
    ~TestToken() { --live; }
    ACE_CString text;
};

template <>
struct corvCDRMarshal::WireRecord<TestToken> {
    static bool write(ACE_OutputCDR& out, const TestToken* token) {
        return token != nullptr && out.write_string(token->text);
    }
    static bool read(ACE_InputCDR& in, TestToken*& token) {
        token = new TestToken();
        return vor::readText(in, token->text);
    }
    static void destroy(TestToken* token) { delete token; }
};

template <>
struct corvCDRMarshal::WireRecord<TestCallBack> : corvCDRMarshal::CallbackHandleRecord<TestCallBack> {};

template <>
struct corvCDRMarshal::WireValue<TestPoint> {
    static bool write(ACE_OutputCDR& out, const TestPoint& point) {
        return (out << ACE_CDR::Long(point.x)) && out.write_string(point.label);
    }
    static bool read(ACE_InputCDR& in, TestPoint& point) {
        ACE_CDR::Long x = 0;
        if (!(in >> x)) return false;
        point.x = x;
        return vor::readText(in, point.label);
    }
};

#define ITESTECHO_METHODS(METHOD)                                                                       \
    METHOD(say, (Text, Long), "text, number")                                                           \
    METHOD(ping, (), "")                                                                                \
    METHOD(report, (Asserted<Callback<TestCallBack>>, Asserted<TextPtr>, Asserted<ErrorPtr>, DataBlock), \
           "callBack, reason, errorInfo, data")                                                         \
    METHOD(measure, (Short, UShort, ULong, RecordValue<TestPoint>, RecordPtr<uint32_t>),                \
           "level, reserved, count, point, sequence")                                                  \
    METHOD(hold, (RecordPtr<TestToken>, Asserted<RecordPtr<TestToken>>, Long), "first, second, after")

CORV_REMOTE_INTERFACE(ITestEcho, ITESTECHO_METHODS)

// An interface with exactly three methods.
#define ITESTCOUNTER_METHODS(METHOD)     \
    METHOD(add, (ULong), "amount")       \
    METHOD(subtract, (ULong), "amount")  \
    METHOD(reset, (), "")

CORV_REMOTE_INTERFACE(ITestCounter, ITESTCOUNTER_METHODS)

#endif
