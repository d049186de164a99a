// The stream natives through kelo.jar's streams, against kelobase's own
// streams and the bodies the C++ API writes for the same values.
#include "SDK/java/native/JavaAutoByteArray.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/cpp/KeloSmartPtr.h"
#include "SDK/java/native/tests/KelobaseInternals.h"
#include "SDK/cpp/Streams.h"
#include "SDK/java/native/tests/TestJvm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

namespace {

using kelojni::JavaLookupService;

class StreamNativesTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_EQ(0, JavaLookupService::initialize(jtest::env())); }

    JNIEnv* env() { return jtest::env(); }

    jlong handleOf(void* pointer) { return static_cast<jlong>(reinterpret_cast<intptr_t>(pointer)); }

    // A Java stream over the native one that does not own a reference.
    jobject javaOutput(kelo::IOutputStream* stream) {
        return jtest::newObject("com/corvane/voralis/kelo/KeloOutputStream", "(JZ)V", handleOf(stream), JNI_FALSE);
    }
    jobject javaInput(kelo::IInputStream* stream) {
        return jtest::newObject("com/corvane/voralis/kelo/KeloInputStream", "(JZ)V", handleOf(stream), JNI_FALSE);
    }

    // Direct calls of the cases leave their exception for takeException.
    jmethodID method(jobject object, const char* name, const char* signature) {
        env()->ExceptionCheck();
        jclass cls = env()->GetObjectClass(object);
        jmethodID id = env()->GetMethodID(cls, name, signature);
        env()->DeleteLocalRef(cls);
        return id;
    }

    // The body a Java writer leaves in a new stream; "" and a failure when it threw.
    std::string writtenByJava(const std::function<void(jobject)>& write) {
        kelo::InterfaceSmartPtr<kelo::IOutputStream> stream;
        *(&stream) = jtest::newOutputStream();
        write(javaOutput(stream.get()));
        if (jthrowable thrown = jtest::takeException()) ADD_FAILURE() << jtest::describe(thrown);
        return jtest::bodyOf(stream.get());
    }

    std::string writtenByCpp(const std::function<void(kelo::OutputStream&)>& write) {
        kelo::InterfaceSmartPtr<kelo::IOutputStream> stream;
        *(&stream) = jtest::newOutputStream();
        kelo::KeloSmartPtr<kelo::OutputStream> out(new kelo::OutputStream(stream.get()));
        write(*out);
        return jtest::bodyOf(stream.get());
    }

    // The error code (message id) of the KeloException pending, cleared; -1 for none.
    jint takeKeloErrorCode(std::string* message = nullptr) {
        jthrowable thrown = jtest::takeException();
        if (!thrown) return -1;
        EXPECT_TRUE(env()->IsInstanceOf(thrown, jtest::findClass("com/corvane/voralis/kelo/KeloException")))
            << jtest::describe(thrown);
        if (message)
            *message = jtest::text(static_cast<jstring>(jtest::callObject(thrown, "getMessage", "()Ljava/lang/String;")));
        return jtest::callInt(thrown, "getErrorCode", "()I");
    }

    jtest::LocalFrame frame{512};
};

TEST_F(StreamNativesTest, ValuesTravelAsTheCppApiWritesThemAndReadBack) {
    static char bytes[] = {1, 2, 3};
    struct Case {
        const char* name;
        std::function<void(StreamNativesTest&, jobject)> javaWrite;
        std::function<void(kelo::OutputStream&)> cppWrite;
        std::function<std::string(StreamNativesTest&, jobject)> javaRead;
        std::string readBack;
    } cases[] = {
        {"int", [](StreamNativesTest& t, jobject out) { t.env()->CallVoidMethod(out, t.method(out, "writeInt", "(I)V"), 7); },
         [](kelo::OutputStream& out) { out.write(7); },
         [](StreamNativesTest& t, jobject in) {
             return std::to_string(t.env()->CallIntMethod(in, t.method(in, "readInt", "()I")));
         },
         "7"},
        {"long",
         [](StreamNativesTest& t, jobject out) {
             t.env()->CallVoidMethod(out, t.method(out, "writeLong", "(J)V"), static_cast<jlong>(-1));
         },
         [](kelo::OutputStream& out) { out.write(static_cast<long long>(-1)); },
         [](StreamNativesTest& t, jobject in) {
             return std::to_string(t.env()->CallLongMethod(in, t.method(in, "readLong", "()J")));
         },
         "-1"},
        {"short",
         [](StreamNativesTest& t, jobject out) {
             t.env()->CallVoidMethod(out, t.method(out, "writeShort", "(S)V"), static_cast<jshort>(-2));
         },
         [](kelo::OutputStream& out) { out.write(static_cast<short>(-2)); },
         [](StreamNativesTest& t, jobject in) {
             return std::to_string(t.env()->CallShortMethod(in, t.method(in, "readShort", "()S")));
         },
         "-2"},
        {"float",
         [](StreamNativesTest& t, jobject out) {
             t.env()->CallVoidMethod(out, t.method(out, "writeFloat", "(F)V"), static_cast<jfloat>(1.5f));
         },
         [](kelo::OutputStream& out) { out.write(1.5f); },
         [](StreamNativesTest& t, jobject in) {
             return std::to_string(t.env()->CallFloatMethod(in, t.method(in, "readFloat", "()F")));
         },
         std::to_string(1.5f)},
        {"double",
         [](StreamNativesTest& t, jobject out) {
             t.env()->CallVoidMethod(out, t.method(out, "writeDouble", "(D)V"), 0.25);
         },
         [](kelo::OutputStream& out) { out.write(0.25); },
         [](StreamNativesTest& t, jobject in) {
             return std::to_string(t.env()->CallDoubleMethod(in, t.method(in, "readDouble", "()D")));
         },
         std::to_string(0.25)},
        {"boolean",
         [](StreamNativesTest& t, jobject out) {
             t.env()->CallVoidMethod(out, t.method(out, "writeBoolean", "(Z)V"), JNI_TRUE);
         },
         [](kelo::OutputStream& out) { out.write(true); },
         [](StreamNativesTest& t, jobject in) {
             return std::to_string(t.env()->CallBooleanMethod(in, t.method(in, "readBoolean", "()Z")));
         },
         "1"},
        {"text",
         [](StreamNativesTest& t, jobject out) {
             t.env()->CallVoidMethod(out, t.method(out, "writeString", "(Ljava/lang/String;)V"), jtest::javaString("abc"));
         },
         [](kelo::OutputStream& out) { out.write("abc"); },
         [](StreamNativesTest& t, jobject in) {
             return jtest::text(static_cast<jstring>(
                 t.env()->CallObjectMethod(in, t.method(in, "readString", "()Ljava/lang/String;"))));
         },
         "abc"},
        {"null text: its length item -1 only",
         [](StreamNativesTest& t, jobject out) {
             t.env()->CallVoidMethod(out, t.method(out, "writeString", "(Ljava/lang/String;)V"), nullptr);
         },
         [](kelo::OutputStream& out) { out.write(static_cast<const char*>(nullptr)); },
         [](StreamNativesTest& t, jobject in) {
             return jtest::text(static_cast<jstring>(
                 t.env()->CallObjectMethod(in, t.method(in, "readString", "()Ljava/lang/String;"))));
         },
         "<null>"},
        {"empty text: its length item 0 only, read back empty, not null",
         [](StreamNativesTest& t, jobject out) {
             t.env()->CallVoidMethod(out, t.method(out, "writeString", "(Ljava/lang/String;)V"), jtest::javaString(""));
         },
         [](kelo::OutputStream& out) { out.write(""); },
         [](StreamNativesTest& t, jobject in) {
             return "[" + jtest::text(static_cast<jstring>(t.env()->CallObjectMethod(
                              in, t.method(in, "readString", "()Ljava/lang/String;")))) +
                    "]";
         },
         "[]"},
        {"char", [](StreamNativesTest& t, jobject out) { t.env()->CallVoidMethod(out, t.method(out, "writeChar", "(C)V"), 'A'); },
         [](kelo::OutputStream& out) { out.write('A'); },
         [](StreamNativesTest& t, jobject in) {
             return std::to_string(t.env()->CallCharMethod(in, t.method(in, "readChar", "()C")));
         },
         "65"},
        {"byte array: item 16 with 3, then item 10 with 3 bytes",
         [](StreamNativesTest& t, jobject out) {
             jbyteArray array = t.env()->NewByteArray(3);
             t.env()->SetByteArrayRegion(array, 0, 3, reinterpret_cast<const jbyte*>(bytes));
             t.env()->CallVoidMethod(out, t.method(out, "writeByteArray", "([BII)V"), array, 0, 3);
         },
         [](kelo::OutputStream& out) {
             kelo::ByteArray array;
             array.data = bytes;
             array.length = 3;
             out.writeByteArray(array);
         },
         [](StreamNativesTest& t, jobject in) {
             jbyteArray array =
                 static_cast<jbyteArray>(t.env()->CallObjectMethod(in, t.method(in, "readByteArray", "()[B")));
             if (t.env()->ExceptionCheck() || !array) return std::string("<null>");
             jbyte read[8] = {};
             const jsize length = t.env()->GetArrayLength(array);
             t.env()->GetByteArrayRegion(array, 0, length < 8 ? length : 8, read);
             return std::to_string(length) + ":" + std::to_string(read[0]) + std::to_string(read[1]) +
                    std::to_string(read[2]);
         },
         "3:123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jtest::LocalFrame caseFrame;
        const std::string body = writtenByJava([&](jobject out) { c.javaWrite(*this, out); });
        EXPECT_EQ(jtest::hex(writtenByCpp(c.cppWrite)), jtest::hex(body));
        kelo::InterfaceSmartPtr<kelo::IInputStream> input;
        *(&input) = jtest::inputStreamOver(body);
        EXPECT_EQ(c.readBack, c.javaRead(*this, javaInput(input.get())));
        if (jthrowable thrown = jtest::takeException()) ADD_FAILURE() << jtest::describe(thrown);
        uint32_t left = 1;
        input->getSize(&left);
        EXPECT_EQ(0u, left) << "the read took the whole body";
    }
    // The byte array's body, spelt out once.
    const std::string body = writtenByCpp([](kelo::OutputStream& out) {
        kelo::ByteArray array;
        array.data = bytes;
        array.length = 3;
        out.writeByteArray(array);
    });
    EXPECT_EQ("01 10 00 00 03 00 00 00 0a 00 00 00 03 00 00 00 01 02 03", jtest::hex(body));
}

TEST_F(StreamNativesTest, AStoredCharByteIsWidenedWithItsSign) {
    const std::string body = writtenByCpp([](kelo::OutputStream& out) {
        out.write(static_cast<char>(0xE9));
        out.write('A');
    });
    kelo::InterfaceSmartPtr<kelo::IInputStream> input;
    *(&input) = jtest::inputStreamOver(body);
    jobject in = javaInput(input.get());
    EXPECT_EQ(0xFFE9, env()->CallCharMethod(in, method(in, "readChar", "()C")));
    EXPECT_EQ('A', env()->CallCharMethod(in, method(in, "readChar", "()C")));
    EXPECT_EQ(nullptr, jtest::takeException());
}

TEST_F(StreamNativesTest, TextOutsideTheBmpTravelsAsUtf8) {
    const jchar units[] = {0xD83D, 0xDE00};
    jstring smile = env()->NewString(units, 2);
    const std::string body = writtenByJava([&](jobject out) {
        env()->CallVoidMethod(out, method(out, "writeString", "(Ljava/lang/String;)V"), smile);
    });
    EXPECT_EQ(jtest::hex(writtenByCpp([](kelo::OutputStream& out) { out.write("\xF0\x9F\x98\x80"); })), jtest::hex(body));

    kelo::InterfaceSmartPtr<kelo::IInputStream> input;
    *(&input) = jtest::inputStreamOver(body);
    jobject in = javaInput(input.get());
    jstring back = static_cast<jstring>(env()->CallObjectMethod(in, method(in, "readString", "()Ljava/lang/String;")));
    ASSERT_NE(nullptr, back);
    EXPECT_TRUE(env()->CallBooleanMethod(smile, method(smile, "equals", "(Ljava/lang/Object;)Z"), back));
    EXPECT_EQ(nullptr, jtest::takeException());
}

TEST_F(StreamNativesTest, WriteByteArrayWritesItsLengthFirstThenChecksItsRange) {
    struct Case {
        const char* name;
        int size;  // -1: a null array
        jint offset;
        jint length;
        int32_t lengthItem;
        jint errorId;  // -1: none
        std::vector<std::string> inMessage;
    } cases[] = {
        {"a null array is null whatever the length", -1, 0, 5, -1, -1, {}},
        {"offset plus length beyond the end", 10, 8, 4, 4, 20763, {"OutputStream.writeByteArray()", "length", "12"}},
        {"length 0 at the end is fine", 10, 10, 0, 0, -1, {}},
        {"length 1 at the end fails the combined check", 10, 10, 1, 1, 20763, {"(offset + length)", "11"}},
        {"an offset before the start", 10, -1, 2, 2, 20763, {"offset", "-1"}},
        {"a negative length", 10, 0, -3, -3, 20763, {"Unsigned integer", "-3"}},
        {"a length beyond the array", 10, 0, 11, 11, 20763, {"total length of the array", "11"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jtest::LocalFrame caseFrame;
        kelo::InterfaceSmartPtr<kelo::IOutputStream> stream;
        *(&stream) = jtest::newOutputStream();
        jobject out = javaOutput(stream.get());
        jbyteArray array = c.size < 0 ? nullptr : env()->NewByteArray(c.size);
        env()->CallVoidMethod(out, method(out, "writeByteArray", "([BII)V"), array, c.offset, c.length);
        std::string message;
        EXPECT_EQ(c.errorId, takeKeloErrorCode(&message));
        for (const std::string& part : c.inMessage) EXPECT_NE(std::string::npos, message.find(part)) << message;
        kelo::InterfaceSmartPtr<kelo::IOutputStream> lengthOnly;
        *(&lengthOnly) = jtest::newOutputStream();
        lengthOnly->write(&c.lengthItem, 16, 0);
        EXPECT_EQ(jtest::hex(jtest::bodyOf(lengthOnly.get())), jtest::hex(jtest::bodyOf(stream.get())));
    }
}

TEST_F(StreamNativesTest, AByteArrayLengthWithoutItsBytesIsTheStreamsError) {
    kelo::InterfaceSmartPtr<kelo::IOutputStream> stream;
    *(&stream) = jtest::newOutputStream();
    const int32_t three = 3, five = 5;
    stream->write(&three, 16, 0);
    stream->write(&five, 1, 0);
    kelo::InterfaceSmartPtr<kelo::IInputStream> input;
    *(&input) = jtest::inputStreamOver(jtest::bodyOf(stream.get()));
    jobject in = javaInput(input.get());
    jobject array = env()->CallObjectMethod(in, method(in, "readByteArray", "()[B"));
    EXPECT_EQ(0x4E9A, takeKeloErrorCode()) << "the next item is not a byte array";
    EXPECT_EQ(nullptr, array);
}

TEST_F(StreamNativesTest, ALengthThatCannotBeHonestFailsBeforeAnyAllocation) {
    struct Case {
        const char* name;
        int32_t type;
        int32_t length;
        const char* read;
        const char* signature;
    } cases[] = {
        {"a text of 0x7FFFFFF0 bytes with 8 behind it", 11, 0x7FFFFFF0, "readString", "()Ljava/lang/String;"},
        {"a text of length -5", 11, -5, "readString", "()Ljava/lang/String;"},
        {"a byte array of 0x7FFFFFF0 bytes with 8 behind it", 16, 0x7FFFFFF0, "readByteArray", "()[B"},
        {"a byte array of length -5", 16, -5, "readByteArray", "()[B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jtest::LocalFrame caseFrame;
        kelo::InterfaceSmartPtr<kelo::IOutputStream> stream;
        *(&stream) = jtest::newOutputStream();
        const int64_t behind = 0x0102030405060708;
        stream->write(&c.length, c.type, 0);
        stream->write(&behind, 9, 0);
        kelo::InterfaceSmartPtr<kelo::IInputStream> input;
        *(&input) = jtest::inputStreamOver(jtest::bodyOf(stream.get()));
        jobject in = javaInput(input.get());
        const uint64_t made = kelojni::CppAutoByteArray::madeCount();
        jobject result = env()->CallObjectMethod(in, method(in, c.read, c.signature));
        EXPECT_EQ(0x4E47, takeKeloErrorCode());
        EXPECT_EQ(nullptr, result);
        EXPECT_EQ(made, kelojni::CppAutoByteArray::madeCount()) << "no buffer was made for the length";
    }
}

TEST_F(StreamNativesTest, AMessageSerialisesThroughItsStreamHandle) {
    jobject message = jtest::newObject("kelotest/PairMessage", "(ILjava/lang/String;)V", 42, jtest::javaString("x"));
    kelo::InterfaceSmartPtr<kelo::IOutputStream> stream;
    *(&stream) = jtest::newOutputStream();
    env()->CallVoidMethod(message, JavaLookupService::method(kelojni::JavaMethodId::MessageSerialize),
                          handleOf(stream.get()), JNI_FALSE);
    ASSERT_EQ(nullptr, jtest::takeException());
    EXPECT_EQ(jtest::hex(writtenByCpp([](kelo::OutputStream& out) {
                  out.write(42);
                  out.write("x");
              })),
              jtest::hex(jtest::bodyOf(stream.get())));

    jobject empty = jtest::newObject("kelotest/PairMessage", "(ILjava/lang/String;)V", 0, nullptr);
    kelo::InterfaceSmartPtr<kelo::IInputStream> input;
    *(&input) = jtest::inputStreamOver(jtest::bodyOf(stream.get()));
    env()->CallVoidMethod(empty, JavaLookupService::method(kelojni::JavaMethodId::MessageDeserialize),
                          handleOf(input.get()), JNI_FALSE);
    ASSERT_EQ(nullptr, jtest::takeException());
    EXPECT_EQ("42:x", jtest::text(static_cast<jstring>(jtest::callObject(empty, "toString", "()Ljava/lang/String;"))));
}

TEST_F(StreamNativesTest, AStreamThatOwnsItsReferenceGivesItBackWhenCollected) {
    std::atomic<bool> destroyed{false};
    kelo::IOutputStream* stream = jtest::newWatchedOutputStream(&destroyed);
    {
        jtest::LocalFrame owner;
        javaOutput(stream);  // not owning: gives nothing back
        jtest::newObject("com/corvane/voralis/kelo/KeloOutputStream", "(JZ)V", handleOf(stream), JNI_TRUE);
    }
    // The Java object is unreachable now; its cleaner releases the one reference.
    for (int round = 0; round < 600 && !destroyed; ++round) {
        jtest::callStaticVoid("java/lang/System", "gc", "()V");
        jtest::callStaticVoid("java/lang/Thread", "sleep", "(J)V", static_cast<jlong>(100));
    }
    EXPECT_TRUE(destroyed);
}

}  // namespace
