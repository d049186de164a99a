// The client natives through kelo.jar's public classes, over recording
// stand-ins of kelobase's connection, session, handles and enumerator.
#include "SDK/java/native/tests/ClientFakes.h"
#include "SDK/java/native/ConnectLock.h"
#include "SDK/java/native/JavaAutoByteArray.h"
#include "SDK/java/native/JavaCatalogue.h"
#include "SDK/java/native/JavaLookupService.h"
#include "SDK/java/native/tests/KelobaseInternals.h"
#include "SDK/java/native/NativeHandles.h"
#include "SDK/base/streams/StreamItemTypes.h"
#include "SDK/java/native/tests/TestJvm.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using kelojni::handleOf;

const char KELO[] = "com/corvane/voralis/kelo/";

std::string cls(const char* name) { return std::string(KELO) + name; }

class ClientNativesTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_EQ(0, kelojni::JavaLookupService::initialize(jtest::env())); }
    void TearDown() override { kelojni::setCatalogueUnavailable(false); }

    JNIEnv* env() { return jtest::env(); }

    // Java objects over the fakes that own no reference: the fakes' counts stay the test's.
    jobject javaConnection() {
        return jtest::newObject(cls("KeloConnection").c_str(), "(JZJZ)V",
                                handleOf(static_cast<kelo::IConnection3*>(&connection)), JNI_FALSE, jlong(0), JNI_FALSE);
    }
    jobject javaSession() {
        return jtest::newObject(cls("KeloSession").c_str(), "(JZJZ)V",
                                handleOf(static_cast<kelo::ISession3*>(&connection.session)), JNI_FALSE, jlong(0),
                                JNI_FALSE);
    }
    jobject javaInputHandle(jtest::FakeTaskInputHandle& handle) {
        return jtest::newObject(cls("KeloTaskInputHandle").c_str(), "(JZ)V",
                                handleOf(static_cast<kelo::ITaskInputHandle2*>(&handle)), JNI_FALSE);
    }
    jobject javaOutputHandle(jtest::FakeTaskOutputHandle& handle) {
        return jtest::newObject(cls("KeloTaskOutputHandle").c_str(), "(JZ)V",
                                handleOf(static_cast<kelo::ITaskOutputHandle*>(&handle)), JNI_FALSE);
    }
    jobject javaEnum(jtest::FakeEnumItems& items) {
        return jtest::newObject(cls("KeloEnumItems").c_str(), "(JZ)V", handleOf(static_cast<kelo::IEnumItems*>(&items)),
                                JNI_FALSE);
    }

    jobject createSession(jobject javaConnection, const char* name, jlong flags, jobject message) {
        return jtest::callObject(javaConnection, "createSession",
                                 "(Ljava/lang/String;Ljava/lang/String;JLcom/corvane/voralis/kelo/SessionCallback;"
                                 "Lcom/corvane/voralis/kelo/Message;"
                                 "Lcom/corvane/voralis/kelo/SessionCreationAttributes;)Lcom/corvane/voralis/kelo/KeloSession;",
                                 name ? jtest::javaString(name) : nullptr, jtest::javaString("type1"), flags, nullptr,
                                 message, nullptr);
    }
    jobject createSessionBytes(jobject javaConnection, const char* name, jbyteArray bytes, jobject attributes) {
        return jtest::callObject(javaConnection, "createSession",
                                 "(Ljava/lang/String;Ljava/lang/String;JLcom/corvane/voralis/kelo/SessionCallback;[B"
                                 "Lcom/corvane/voralis/kelo/SessionCreationAttributes;)Lcom/corvane/voralis/kelo/KeloSession;",
                                 name ? jtest::javaString(name) : nullptr, jtest::javaString("type1"), jlong(0), nullptr,
                                 bytes, attributes);
    }
    jobject fetch(jlong count, jint timeout) {
        return jtest::callObject(javaSession(), "fetchTaskOutput", "(JI)Lcom/corvane/voralis/kelo/KeloEnumItems;", count,
                                 timeout);
    }

    jbyteArray bytes(const std::string& octets) {
        jbyteArray array = env()->NewByteArray(static_cast<jsize>(octets.size()));
        env()->SetByteArrayRegion(array, 0, static_cast<jsize>(octets.size()),
                                  reinterpret_cast<const jbyte*>(octets.data()));
        return array;
    }
    std::string octets(jbyteArray array) {
        if (!array) return "(null)";
        std::string out(static_cast<size_t>(env()->GetArrayLength(array)), '\0');
        env()->GetByteArrayRegion(array, 0, static_cast<jsize>(out.size()), reinterpret_cast<jbyte*>(&out[0]));
        return out;
    }

    // What a call left pending: the KeloException's message id and text; -1 for nothing.
    struct Thrown {
        jint id = -1;
        std::string message;
    };
    Thrown taken() {
        Thrown out;
        jthrowable thrown = jtest::takeException();
        if (!thrown) return out;
        EXPECT_TRUE(env()->IsInstanceOf(thrown, jtest::findClass("com/corvane/voralis/kelo/KeloException")))
            << jtest::describe(thrown);
        out.message = jtest::text(static_cast<jstring>(jtest::callObject(thrown, "getMessage", "()Ljava/lang/String;")));
        out.id = jtest::callInt(thrown, "getErrorCode", "()I");
        return out;
    }

    // The pending exception has the id (-1: none) and the message: exact, or containing what follows "~".
    void expectThrown(jint id, const std::string& message) {
        const Thrown thrown = taken();
        EXPECT_EQ(id, thrown.id) << thrown.message;
        if (id == -1) return;
        if (message.rfind("~", 0) == 0) {
            EXPECT_NE(std::string::npos, thrown.message.find(message.substr(1))) << thrown.message;
        } else {
            EXPECT_EQ(message, thrown.message);
        }
    }

    // A Java object made over a fake may own a reference, which the collector
    // gives back whenever it gets to it, after the case: the fakes are never freed.
    jtest::FakeConnection& connection = *new jtest::FakeConnection();
    jtest::FakeAttributes& attributes = *new jtest::FakeAttributes();
    jtest::LocalFrame frame{512};
};

TEST_F(ClientNativesTest, ArgumentsAreCheckedConvertedAndPassedOn) {
    struct Case {
        const char* name;
        bool catalogue;
        std::function<void(ClientNativesTest&)> call;
        jint id;
        std::string message;  // the exact text, or a part of it after "~"
        std::function<void(ClientNativesTest&)> check;
    };
    const jlong twoTo32 = jlong(1) << 32;
    const Case cases[] = {
        {"connect without application, catalogue", true,
         [](ClientNativesTest&) {
             jtest::callStaticVoid("kelotest/ClientCalls", "connect", "(Ljava/lang/String;Z)V", nullptr, JNI_TRUE);
         },
         20764, "Null reference for argument 'applicationName' in method KeloFactory.connect()", nullptr},
        {"connect without application, fallback", false,
         [](ClientNativesTest&) {
             jtest::callStaticVoid("kelotest/ClientCalls", "connect", "(Ljava/lang/String;Z)V", nullptr, JNI_TRUE);
         },
         20764, "Null reference for argument 'applicationName' in method KeloFactory.connect()", nullptr},
        {"selective connect with nothing names the URL first", true,
         [](ClientNativesTest&) { jtest::callStaticVoid("kelotest/ClientCalls", "connectAllNull", "()V"); }, 20764,
         "Null reference for argument 'clusterURL' in method KeloFactory.connect()", nullptr},
        {"connect lock unavailable", true,
         [](ClientNativesTest&) {
             kelojni::setConnectLockUnavailableForTests(true);
             jtest::callStaticVoid("kelotest/ClientCalls", "connect", "(Ljava/lang/String;Z)V",
                                   jtest::javaString("app1"), JNI_FALSE);
             kelojni::setConnectLockUnavailableForTests(false);
         },
         20761, "~synchronization", nullptr},
        {"session name null, message form", false,
         [](ClientNativesTest& t) { t.createSession(t.javaConnection(), nullptr, 0, nullptr); }, 20764,
         "Null reference for argument 'sessionName' in method Connection.createSession().",
         [](ClientNativesTest& t) { EXPECT_EQ(0, t.connection.creates); }},
        {"session name null, byte form", false,
         [](ClientNativesTest& t) { t.createSessionBytes(t.javaConnection(), nullptr, t.bytes("ab"), nullptr); },
         20764, "Null reference for argument 'sessionName' in method Connection.createSession()",
         [](ClientNativesTest& t) { EXPECT_EQ(0, t.connection.creates); }},
        {"serialize throws", true,
         [](ClientNativesTest& t) {
             t.createSession(t.javaConnection(), "s", 0, jtest::newObject("kelotest/ThrowingMessage", "()V"));
         },
         20760, "~bad message", [](ClientNativesTest& t) { EXPECT_EQ(0, t.connection.creates); }},
        {"flags keep their low 32 bits", true,
         [twoTo32](ClientNativesTest& t) { t.createSession(t.javaConnection(), "s", twoTo32 + 5, nullptr); }, -1, "",
         [](ClientNativesTest& t) {
             EXPECT_EQ(1, t.connection.creates);
             EXPECT_EQ(5u, t.connection.flags);
             // No common data still passes an empty stream.
             EXPECT_EQ("", t.connection.commonBody);
         }},
        {"attribute setters use kelobase's names; priority -1 stays -1 in 64 bits", true,
         [](ClientNativesTest& t) {
             const jlong handle = handleOf(static_cast<kelo::INamedAttributes*>(&t.attributes));
             jtest::callStaticVoid(cls("SessionCreationAttributes").c_str(), "nativeSetSessionPriority", "(JI)V", handle,
                                   jint(-1));
             jtest::callStaticVoid(cls("SessionCreationAttributes").c_str(), "nativeSetMetadata",
                                   "(JLjava/lang/String;)V", handle, jtest::javaString("tag1"));
             jtest::callStaticVoid(cls("SessionCreationAttributes").c_str(), "nativeSetServiceName",
                                   "(JLjava/lang/String;)V", handle, nullptr);
             jtest::callStaticVoid(cls("TaskSubmissionAttributes").c_str(), "nativeSetMetadata",
                                   "(JLjava/lang/String;)V", handle, jtest::javaString("task1"));
         },
         -1, "",
         [](ClientNativesTest& t) {
             EXPECT_EQ(-1, t.attributes.numbers["sessionPriority"]);
             EXPECT_EQ("tag1", t.attributes.texts["sessionTag"]);
             EXPECT_EQ("(null)", t.attributes.texts["serviceName"]);
             EXPECT_EQ("task1", t.attributes.texts["taskTag"]);
             EXPECT_EQ(1, t.attributes.refs);
         }},
        {"empty common data bytes", true,
         [](ClientNativesTest& t) { t.createSessionBytes(t.javaConnection(), "s", t.bytes(""), nullptr); }, -1, "",
         [](ClientNativesTest& t) {
             // An empty array is a count of 0 and an empty byte-array item.
             kelo::InterfaceSmartPtr<kelo::IInputStream> body(jtest::inputStreamOver(t.connection.commonBody));
             body->Release();
             uint32_t count = 99;
             EXPECT_EQ(0, body->read(&count, kelo::KELO_UINT32, 0));
             EXPECT_EQ(0u, count);
             EXPECT_EQ(0, body->readBytes(nullptr, 0, 0));
         }},
        {"negative count", true, [](ClientNativesTest& t) { t.fetch(-1, 5); }, 20763, "~-1",
         [](ClientNativesTest& t) { EXPECT_EQ(0, t.connection.session.fetches); }},
        {"count 2^32 reaches kelobase as 0", true, [twoTo32](ClientNativesTest& t) { t.fetch(twoTo32, 5); }, -1, "",
         [](ClientNativesTest& t) { EXPECT_EQ(0u, t.connection.session.fetchedCount); }},
        {"infinite time-out passes", true, [](ClientNativesTest& t) { t.fetch(1, -1); }, -1, "",
         [](ClientNativesTest& t) { EXPECT_EQ(-1, t.connection.session.fetchedTimeout); }},
        {"time-out -2", true, [](ClientNativesTest& t) { t.fetch(1, -2); }, 20763, "~-2",
         [](ClientNativesTest& t) { EXPECT_EQ(0, t.connection.session.fetches); }},
        {"time-out above the range is kelobase's to refuse", true,
         [](ClientNativesTest& t) { t.fetch(1, 31556927); }, 20094, "~out of range",
         [](ClientNativesTest& t) { EXPECT_EQ(31556927, t.connection.session.fetchedTimeout); }},
        {"skip -1", true,
         [](ClientNativesTest& t) { jtest::callVoid(t.javaEnum(t.connection.session.outputs), "skip", "(J)V", jlong(-1)); },
         20763, "~-1", [](ClientNativesTest& t) { EXPECT_TRUE(t.connection.session.outputs.skipped.empty()); }},
        {"null byte input", true,
         [](ClientNativesTest& t) {
             jtest::callObject(t.javaSession(), "sendTaskInput", "([B)Lcom/corvane/voralis/kelo/KeloTaskInputHandle;",
                               nullptr);
         },
         20764, "Null reference for argument 'taskInput' in method Session.sendTaskInput()",
         [](ClientNativesTest& t) { EXPECT_TRUE(t.connection.session.inputs.empty()); }},
        {"free and finalize of 0", true,
         [](ClientNativesTest&) {
             for (const char* name : {"KeloConnection", "KeloSession"})
                 jtest::callStaticVoid(cls(name).c_str(), "nativeFreeCallback", "(J)V", jlong(0));
             for (const char* name : {"KeloConnection", "KeloSession", "KeloTaskInputHandle", "KeloTaskOutputHandle",
                                      "KeloEnumItems", "SessionCreationAttributes", "TaskSubmissionAttributes"})
                 jtest::callStaticVoid(cls(name).c_str(), "nativeFinalize", "(J)V", jlong(0));
         },
         -1, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jtest::LocalFrame local;
        connection.creates = 0;
        connection.session.fetches = 0;
        kelojni::setCatalogueUnavailable(!c.catalogue);
        c.call(*this);
        kelojni::setCatalogueUnavailable(false);
        expectThrown(c.id, c.message);
        if (c.check) c.check(*this);
    }
    // The Java connection owned no reference: every one the natives took went back.
    EXPECT_EQ(1, connection.refs);
}

TEST_F(ClientNativesTest, SubmittedBytesAndMessagesComeBackFromTheOutputs) {
    jobject session = javaSession();
    jtest::callObject(session, "sendTaskInput", "([B)Lcom/corvane/voralis/kelo/KeloTaskInputHandle;",
                      bytes(std::string("\x01\x02\x03", 3)));
    jtest::callObject(session, "sendTaskInput",
                      "(Lcom/corvane/voralis/kelo/Message;)Lcom/corvane/voralis/kelo/KeloTaskInputHandle;",
                      jtest::newObject("kelotest/PairMessage", "(ILjava/lang/String;)V", 7, jtest::javaString("seven")));
    ASSERT_EQ(nullptr, jtest::takeException());
    ASSERT_EQ(2u, connection.session.inputs.size());
    // The byte body: a count item, then one byte-array item holding the count again and the bytes.
    const std::string body = connection.session.inputs[0];
    ASSERT_EQ(19u, body.size()) << jtest::hex(body);
    EXPECT_EQ("03 00 00 00", jtest::hex(body.substr(4, 4)));
    EXPECT_EQ("0a", jtest::hex(body.substr(8, 1)));
    EXPECT_EQ("03 00 00 00 01 02 03", jtest::hex(body.substr(12)));

    jtest::FakeTaskOutputHandle asBytes(connection.session.inputs[0]);
    jtest::FakeTaskOutputHandle asMessage(connection.session.inputs[1]);
    EXPECT_EQ(std::string("\x01\x02\x03", 3),
              octets(static_cast<jbyteArray>(jtest::callObject(javaOutputHandle(asBytes), "getTaskOutput", "()[B"))));
    jobject message = jtest::newObject("kelotest/PairMessage", "(ILjava/lang/String;)V", 0, nullptr);
    jtest::callVoid(javaOutputHandle(asMessage), "populateTaskOutput", "(Lcom/corvane/voralis/kelo/Message;)V", message);
    ASSERT_EQ(nullptr, jtest::takeException());
    EXPECT_EQ("7:seven", jtest::text(static_cast<jstring>(jtest::callObject(message, "toString", "()Ljava/lang/String;"))));
    // The populated message's stream gave its reference to Java; the fakes' own counts are back.
    EXPECT_EQ(1, asBytes.refs);
    EXPECT_EQ(1, asMessage.refs);
}

TEST_F(ClientNativesTest, HandlesAndEnumeratorFollowTheirStateRules) {
    auto body = [](uint32_t count, const std::string& behind) {
        kelo::InterfaceSmartPtr<kelo::IOutputStream> stream;
        *(&stream) = jtest::newOutputStream();
        stream->write(&count, kelo::KELO_UINT32, 0);
        return jtest::bodyOf(stream.get()) + behind;
    };
    struct Case {
        const char* name;
        std::function<jlong(ClientNativesTest&)> call;  // what the call gave, as a number
        jlong result;
        jint id;
        std::string message;
    };
    jtest::FakeTaskInputHandle timingOut;
    timingOut.waitResult = 1;
    jtest::FakeTaskInputHandle failed;
    failed.state = kelo::SUBMISSION_FAILED;
    jtest::FakeTaskOutputHandle succeeded(body(3, ""));
    jtest::FakeTaskOutputHandle empty(body(0, ""));
    jtest::FakeTaskOutputHandle huge(body(0x7FFFFFF0u, "abcd"));
    jtest::FakeEnumItems many;
    many.count = 3000000000u;
    jtest::FakeEnumItems one;
    // getNext gives its Java object a counted reference, which the collector
    // gives back whenever it gets to it, after this case: that fake is never freed.
    one.items.push_back(new jtest::FakeTaskOutputHandle(body(3, "")));
    const uint64_t buffersBefore = kelojni::CppAutoByteArray::madeCount();

    auto wait = [](jobject handle, jint timeout, bool throwOnFailure) {
        return jlong(jtest::callInt(handle, "waitForSubmissionComplete", "(IZ)I", timeout,
                                    throwOnFailure ? JNI_TRUE : JNI_FALSE));
    };
    auto isNull = [](jobject object) { return jlong(object == nullptr ? 1 : 0); };
    const Case cases[] = {
        {"wait times out", [&](ClientNativesTest& t) { return wait(t.javaInputHandle(timingOut), 5, true); }, 2, -1, ""},
        {"failed submission throws", [&](ClientNativesTest& t) { return wait(t.javaInputHandle(failed), 5, true); }, 0,
         20111, "the submission failed"},
        {"failed submission returns 4", [&](ClientNativesTest& t) { return wait(t.javaInputHandle(failed), 5, false); },
         4, -1, ""},
        {"exception of a successful task",
         [&](ClientNativesTest& t) {
             return isNull(jtest::callObject(t.javaOutputHandle(succeeded), "getException",
                                             "()Lcom/corvane/voralis/kelo/KeloException;"));
         },
         1, 20088, "Invalid State - no exception"},
        {"byte count 0",
         [&](ClientNativesTest& t) { return isNull(jtest::callObject(t.javaOutputHandle(empty), "getTaskOutput", "()[B")); },
         1, 20765, "No data for TaskOutputHandle.getTaskOutput()."},
        {"count beyond the octets left",
         [&](ClientNativesTest& t) { return isNull(jtest::callObject(t.javaOutputHandle(huge), "getTaskOutput", "()[B")); },
         1, 20039, "~too few octets"},
        {"count above 2^31", [&](ClientNativesTest& t) { return jtest::callLong(t.javaEnum(many), "getCount", "()J"); },
         3000000000LL, -1, ""},
        {"getNext past the end twice",
         [&](ClientNativesTest& t) {
             jobject items = t.javaEnum(one);
             jlong gotFirst = 1 - isNull(jtest::callObject(items, "getNext", "()Lcom/corvane/voralis/kelo/KeloTaskOutputHandle;"));
             jlong end1 = isNull(jtest::callObject(items, "getNext", "()Lcom/corvane/voralis/kelo/KeloTaskOutputHandle;"));
             jlong end2 = isNull(jtest::callObject(items, "getNext", "()Lcom/corvane/voralis/kelo/KeloTaskOutputHandle;"));
             return gotFirst * 100 + end1 * 10 + end2;
         },
         111, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jtest::LocalFrame local;
        const jlong result = c.call(*this);
        EXPECT_EQ(c.result, result);
        expectThrown(c.id, c.message);
    }
    // The count a peer sent was refused before anything was allocated; the empty one allocates nothing either.
    EXPECT_EQ(buffersBefore, kelojni::CppAutoByteArray::madeCount());
}

}  // namespace
