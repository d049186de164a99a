// The administration serializers on whole envelopes held in memory: the
// reading rules (order, repeats, unknown children, nil, numbers, arrays,
// namespaces) and the writers (absent values, 64-bit fields, the text
// vectors, shared values).
#include "interfaces/adminsoap/AdminNamespace.h"
#include "interfaces/adminsoap/AdminSoap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace {

const std::string BASE = adminsoap::NAMESPACE_BASE;

// An envelope around a body, the admin prefix bound to `kelo`.
std::string envelope(const std::string& body, const std::string& kelo = BASE + "/v3",
                     const std::string& header = "") {
    // The xsi and SOAP-ENC prefixes are bound here so that a case can use xsi:nil or an array
    // position without declaring them. The wsse prefix is not bound, so a header has to bring its
    // own declaration.
    return "<?xml version=\"1.0\"?>"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\""
           " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
           " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:kelo=\"" +
           kelo + "\">" + header + "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The order matters: soap_destroy and soap_end release what the runtime allocated for the context,
// and both need the context that soap_free then ends. Texts and vectors read through a context
// live in that memory, so a test keeps its Reader until the last check on them.
struct SoapFree {
    void operator()(struct soap* soap) const {
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
    }
};
using Context = std::unique_ptr<struct soap, SoapFree>;

// Reads one message: the header, then `readBody` on the Body; the
// context's error (0 when the whole message was read).
class Reader {
public:
    // The context reads from the stream by pointer, so the text is taken from memory and no socket
    // is involved.
    explicit Reader(const std::string& xml) : input_(xml), soap_(soap_new()) { soap_->is = &input_; }
    // Follows the order of an envelope: start, Envelope, Header, Body, then the closing tags. The
    // header is read before the body callback runs, and a fault after the body, such as a missing
    // end tag, still makes the read fail.
    int read(const std::function<bool(struct soap*)>& readBody) {
        struct soap* soap = soap_.get();
        if (soap_begin_recv(soap) || soap_envelope_begin_in(soap) || soap_recv_header(soap) ||
            soap_body_begin_in(soap))
            return soap->error;
        // A callback that fails without setting an error would otherwise look like SOAP_OK; -1
        // keeps it a failure.
        if (!readBody(soap)) return soap->error ? soap->error : -1;
        if (soap_body_end_in(soap) || soap_envelope_end_in(soap) || soap_end_recv(soap)) return soap->error;
        return SOAP_OK;
    }
    // Gives access to the header, which the runtime leaves on the context and not in the request
    // record. The Reader keeps ownership.
    struct soap* soap() { return soap_.get(); }

private:
    // Declared before the context, so it is destroyed after it and the context's stream pointer
    // stays valid to the end.
    std::istringstream input_;
    Context soap_;
};

// Writes one element through `writeBody` inside an envelope; the text.
std::string write(const std::function<int(struct soap*)>& markAndWrite, bool encoded = false) {
    Context soap(soap_new());
    std::ostringstream output;
    soap->os = &output;
    // A style that is not null, even an empty one, turns on SOAP encoding, where a value reached
    // through two pointers can be written once and referenced. Null selects plain literal output,
    // in which such a value is written out at both places.
    if (encoded) soap->encodingStyle = "";
    else soap->encodingStyle = nullptr;
    // These are EXPECT checks because ASSERT needs a function returning void. After a failure the
    // writing goes on and the text so far is returned for the test's own checks to show.
    EXPECT_EQ(SOAP_OK, soap_begin_send(soap.get()));
    EXPECT_EQ(SOAP_OK, soap_envelope_begin_out(soap.get()));
    EXPECT_EQ(SOAP_OK, soap_body_begin_out(soap.get()));
    EXPECT_EQ(SOAP_OK, markAndWrite(soap.get()));
    EXPECT_EQ(SOAP_OK, soap_body_end_out(soap.get()));
    EXPECT_EQ(SOAP_OK, soap_envelope_end_out(soap.get()));
    EXPECT_EQ(SOAP_OK, soap_end_send(soap.get()));
    return output.str();
}

// Makes a null pointer comparable: an element that did not come gives "<absent>", one that came
// empty gives "". Building a std::string from the null pointer itself would be undefined.
std::string text(const char* value) { return value ? value : "<absent>"; }

// --- Reading requests -------------------------------------------------------

struct ViewSessionCase {
    // Becomes the last part of the test's name, so it has to be unique within the suite and made
    // of letters and digits.
    const char* name;
    std::string children;
    // When this is not SOAP_OK the test stops after comparing it, and the expected values that
    // follow are placeholders.
    int error;
    std::string appName, filter;
    unsigned sessionId;
    int maxCap;
};

class ViewSessionReading : public ::testing::TestWithParam<ViewSessionCase> {};

// The children are placed inside one lumViewSession element, so a case states just what differs:
// which children come, in what order and with what content.
TEST_P(ViewSessionReading, ReadsTheRecordByTheRules) {
    const ViewSessionCase& c = GetParam();
    Reader reader(envelope("<kelo:lumViewSession>" + c.children + "</kelo:lumViewSession>"));
    struct kelo__lumViewSession request;
    const int error = reader.read([&](struct soap* soap) {
        // The request is a local record; the defaults give its fields defined values before
        // reading, and the cases that leave children out expect exactly these: null texts and zero
        // numbers.
        soap_default_kelo__lumViewSession(soap, &request);
        return soap_get_kelo__lumViewSession(soap, &request, "kelo:lumViewSession", nullptr) != nullptr;
    });
    ASSERT_EQ(c.error, error);
    // After an expected failure the record may be half filled, so its fields are not compared.
    if (error) return;
    EXPECT_EQ(c.appName, text(request.appName));
    EXPECT_EQ(c.filter, text(request.filter));
    EXPECT_EQ(c.sessionId, request.sessionId);
    EXPECT_EQ(c.maxCap, request.maxCap);
}

// A repeated child does not overwrite: with appName a then b and sessionId 7 then 8, the record
// keeps a and 7. An unknown child is skipped with all its content, and maxCap after it is still
// read as 3; an unknown child in the envelope's own namespace fails instead. Children that the
// schema marks as occurring once may still be missing without an error, as MissingChildrenDefault
// shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewSessionReading,
    ::testing::Values(
        ViewSessionCase{"TableOrder", "<appName>a</appName><sessionId>7</sessionId><filter>f</filter><maxCap>3</maxCap>",
                        SOAP_OK, "a", "f", 7, 3},
        ViewSessionCase{"ReverseOrder", "<maxCap>3</maxCap><filter>f</filter><sessionId>7</sessionId><appName>a</appName>",
                        SOAP_OK, "a", "f", 7, 3},
        ViewSessionCase{"RepeatKeepsTheFirst", "<appName>a</appName><appName>b</appName><sessionId>7</sessionId>"
                        "<sessionId>8</sessionId>", SOAP_OK, "a", "<absent>", 7, 0},
        ViewSessionCase{"UnknownChildSkipped", "<appName>a</appName><extra><deep>x</deep></extra><maxCap>3</maxCap>",
                        SOAP_OK, "a", "<absent>", 0, 3},
        ViewSessionCase{"EnvelopeChildFails", "<appName>a</appName><SOAP-ENV:x/>", SOAP_TAG_MISMATCH, "", "", 0, 0},
        ViewSessionCase{"MissingChildrenDefault", "", SOAP_OK, "<absent>", "<absent>", 0, 0},
        ViewSessionCase{"NilTextIsAbsent", "<appName xsi:nil=\"true\"/><filter>f</filter>", SOAP_OK, "<absent>", "f",
                        0, 0},
        ViewSessionCase{"NumberThatIsNoNumber", "<sessionId>x</sessionId>", SOAP_TYPE, "", "", 0, 0}),
    [](const ::testing::TestParamInfo<ViewSessionCase>& info) { return std::string(info.param.name); });

struct BooleanCase {
    const char* text;
    int error;
    bool value;
};

// The element text is matched with its case, so "true" reads as true while "True" ends the read
// with SOAP_TYPE. The force child stands alone in the request; consumer and filter are left at
// their defaults.
TEST(BooleanReading, TrueFalseAndIntegersAreAcceptedOtherCaseIsATypeError) {
    for (const BooleanCase& c : {BooleanCase{"1", SOAP_OK, true}, BooleanCase{"true", SOAP_OK, true},
                                 BooleanCase{"0", SOAP_OK, false}, BooleanCase{"false", SOAP_OK, false},
                                 BooleanCase{"True", SOAP_TYPE, false}}) {
        // Adds the text under test to a failure message, since all cases share the same check
        // lines.
        SCOPED_TRACE(c.text);
        Reader reader(envelope(std::string("<kelo:lumShutDown><force>") + c.text + "</force></kelo:lumShutDown>"));
        struct kelo__lumShutDown request;
        const int error = reader.read([&](struct soap* soap) {
            soap_default_kelo__lumShutDown(soap, &request);
            return soap_get_kelo__lumShutDown(soap, &request, "kelo:lumShutDown", nullptr) != nullptr;
        });
        // An ASSERT leaves the whole test, so a wrong error code here also ends the cases after
        // it.
        ASSERT_EQ(c.error, error);
        if (!error) {
            EXPECT_EQ(c.value, request.force);
        }
    }
}

struct TaskListCase {
    const char* name;
    std::string list;
    int error;
    // Expected ids by position in the vector, including positions the message left unfilled.
    std::vector<unsigned> ids;
};

class TaskListReading : public ::testing::TestWithParam<TaskListCase> {};

TEST_P(TaskListReading, ReadsTheEntries) {
    const TaskListCase& c = GetParam();
    // The sessionId comes first so that the list is read as one child among others.
    Reader reader(envelope("<kelo:lumTerminateTask><sessionId>4</sessionId>" + c.list + "</kelo:lumTerminateTask>"));
    struct kelo__lumTerminateTask request;
    const int error = reader.read([&](struct soap* soap) {
        soap_default_kelo__lumTerminateTask(soap, &request);
        return soap_get_kelo__lumTerminateTask(soap, &request, "kelo:lumTerminateTask", nullptr) != nullptr;
    });
    ASSERT_EQ(c.error, error);
    if (error) return;
    // Holds for EmptyContainer too: an element that is present but empty gives a vector with no
    // entries, not a null pointer.
    ASSERT_NE(nullptr, request.taskIdList);
    std::vector<unsigned> ids;
    for (int i = 0; i < request.taskIdList->__size; ++i) ids.push_back(request.taskIdList->__ptr[i].taskId);
    // Compares count, order and values at once.
    EXPECT_EQ(c.ids, ids);
}

// Positions count from 0. With a declared size of 2 and an entry at [1], the vector has two
// entries: the untouched first keeps taskId 0 and the second gets 9, hence {0, 9}. Position [2]
// lies outside 0 to 1 and ends the read with SOAP_IOB. Entry names do not matter, as t and u show.
INSTANTIATE_TEST_SUITE_P(
    Cases, TaskListReading,
    ::testing::Values(
        TaskListCase{"Items", "<taskIdList><item><taskId>1</taskId></item><item><taskId>2</taskId></item></taskIdList>",
                     SOAP_OK, {1, 2}},
        TaskListCase{"EntriesNamedOtherwise", "<taskIdList><t><taskId>5</taskId></t><u><taskId>6</taskId></u></taskIdList>",
                     SOAP_OK, {5, 6}},
        TaskListCase{"EmptyContainer", "<taskIdList/>", SOAP_OK, {}},
        TaskListCase{"PositionSelectsTheEntry",
                     "<taskIdList SOAP-ENC:arrayType=\"kelo:TaskIDs[2]\"><item SOAP-ENC:position=\"[1]\"><taskId>9"
                     "</taskId></item></taskIdList>",
                     SOAP_OK, {0, 9}},
        TaskListCase{"PositionOutsideTheSize",
                     "<taskIdList SOAP-ENC:arrayType=\"kelo:TaskIDs[2]\"><item SOAP-ENC:position=\"[2]\"><taskId>9"
                     "</taskId></item></taskIdList>",
                     SOAP_IOB, {}},
        TaskListCase{"TaskIdThatIsNoNumber", "<taskIdList><item><taskId>x</taskId></item></taskIdList>", SOAP_TYPE,
                     {}}),
    [](const ::testing::TestParamInfo<TaskListCase>& info) { return std::string(info.param.name); });

// The table's pattern for this prefix is the base followed by "*", which matches the base alone as
// well as the base with "/v2" or "/v3". The fourth URI does not match, so although its prefix is
// also kelo, the request element is not recognised and the read ends in SOAP_TAG_MISMATCH.
TEST(NamespaceReading, EveryVersionOfTheAdminNamespaceReadsAlikeAndOthersDoNot) {
    struct Case {
        std::string kelo;
        int error;
    };
    for (const Case& c : {Case{BASE + "/v3", SOAP_OK}, Case{BASE + "/v2", SOAP_OK}, Case{BASE, SOAP_OK},
                          Case{"http://elsewhere.invalid/admin/v3", SOAP_TAG_MISMATCH}}) {
        SCOPED_TRACE(c.kelo);
        Reader reader(envelope("<kelo:lumEnableApp><appName>a</appName></kelo:lumEnableApp>", c.kelo));
        struct kelo__lumEnableApp request;
        const int error = reader.read([&](struct soap* soap) {
            soap_default_kelo__lumEnableApp(soap, &request);
            return soap_get_kelo__lumEnableApp(soap, &request, "kelo:lumEnableApp", nullptr) != nullptr;
        });
        ASSERT_EQ(c.error, error);
        if (!error) {
            EXPECT_STREQ("a", request.appName);
        }
    }
}

// The pattern for the security namespace has its wildcard between the base and "wsse.xsd", which
// lets the "/v2" form through. The second case also swaps the two children, and the third leaves
// both out, which has to give empty strings and no error.
TEST(HeaderReading, SecurityHeaderInAnyVersionAndMissingTextsReadEmpty) {
    struct Case {
        std::string wsse, security, token, credential;
    };
    for (const Case& c :
         {Case{BASE + "/v3/wsse.xsd", "<userNameToken>u</userNameToken><credential>c</credential>", "u", "c"},
          Case{BASE + "/v2/wsse.xsd", "<credential>c</credential><userNameToken>u</userNameToken>", "u", "c"},
          Case{BASE + "/v3/wsse.xsd", "", "", ""}}) {
        SCOPED_TRACE(c.wsse);
        // The prefix is declared on the Security element itself, so its version can differ from
        // that of the body, which stays at "/v3".
        const std::string header = "<SOAP-ENV:Header><wsse:Security xmlns:wsse=\"" + c.wsse + "\">" + c.security +
                                   "</wsse:Security></SOAP-ENV:Header>";
        Reader reader(envelope("<kelo:lumAuthenticate/>", BASE + "/v3", header));
        struct kelo__lumAuthenticate request;
        ASSERT_EQ(SOAP_OK, reader.read([&](struct soap* soap) {
            soap_default_kelo__lumAuthenticate(soap, &request);
            return soap_get_kelo__lumAuthenticate(soap, &request, "kelo:lumAuthenticate", nullptr) != nullptr;
        }));
        // Both levels are pointers that stay null when the message has no such element, so they
        // are checked before the texts are reached through them.
        ASSERT_NE(nullptr, reader.soap()->header);
        ASSERT_NE(nullptr, reader.soap()->header->wsse__Security);
        EXPECT_EQ(c.token, reader.soap()->header->wsse__Security->userNameToken);
        EXPECT_EQ(c.credential, reader.soap()->header->wsse__Security->credential);
    }
}

// --- Writing answers --------------------------------------------------------

TEST(AnswerWriting, SessionTotalsBeyond32BitsRoundTrip) {
    kelo__SessionAttribute session;
    soap_default_kelo__SessionAttribute(nullptr, &session);
    session.sessionId = 12;
    session.totRunTime = 1LL << 40;
    session.totTaskWaitTime = -(1LL << 35);
    kelo__SessionAttributeVector sessions;
    // The vector borrows the local record; the records on the stack have to outlive the write
    // call.
    sessions.__ptr = &session;
    sessions.__size = 1;
    kelo__lumViewSessionResponse response;
    response.sessionAttrVector = &sessions;
    const std::string xml = write([&](struct soap* soap) {
        // The serialize step goes over the pointers first so that put knows which values are
        // shared; put then writes the element.
        soap_serialize_kelo__lumViewSessionResponse(soap, &response);
        return soap_put_kelo__lumViewSessionResponse(soap, &response, "kelo:lumViewSessionResponse", "");
    });
    // Checks the text itself besides the round trip, since a fault common to writer and reader
    // would cancel out when read back.
    EXPECT_NE(std::string::npos, xml.find("<totRunTime>1099511627776</totRunTime>")) << xml;

    Reader reader(xml);
    kelo__lumViewSessionResponse read;
    ASSERT_EQ(SOAP_OK, reader.read([&](struct soap* soap) {
        soap_default_kelo__lumViewSessionResponse(soap, &read);
        return soap_get_kelo__lumViewSessionResponse(soap, &read, "kelo:lumViewSessionResponse", nullptr) != nullptr;
    }));
    ASSERT_NE(nullptr, read.sessionAttrVector);
    ASSERT_EQ(1, read.sessionAttrVector->__size);
    EXPECT_EQ(12u, read.sessionAttrVector->__ptr[0].sessionId);
    EXPECT_EQ(1LL << 40, read.sessionAttrVector->__ptr[0].totRunTime);
    EXPECT_EQ(-(1LL << 35), read.sessionAttrVector->__ptr[0].totTaskWaitTime);
}

// A field held by value, such as detail, has no way to be absent and is written even with all its
// numbers 0. Null pointers, here state and profileData, leave no element behind.
TEST(AnswerWriting, AbsentValuesAreLeftOutAndEmbeddedRecordsAlwaysWritten) {
    kelo__AppAttribute app;
    soap_default_kelo__AppAttribute(nullptr, &app);
    // The schema's text type is a pointer to non-const char, and the cast serves just to fit it;
    // the value contains "<" to show that texts are escaped.
    app.appName = const_cast<char*>("a<b");
    kelo__AppAttributeVector apps;
    apps.__ptr = &app;
    apps.__size = 1;
    kelo__lumViewAppResponse response;
    response.appAttrVector = &apps;
    const std::string xml = write([&](struct soap* soap) {
        soap_serialize_kelo__lumViewAppResponse(soap, &response);
        return soap_put_kelo__lumViewAppResponse(soap, &response, "kelo:lumViewAppResponse", "");
    });
    EXPECT_NE(std::string::npos, xml.find("<appName>a&lt;b</appName>")) << xml;
    EXPECT_NE(std::string::npos, xml.find("<detail>")) << xml;
    EXPECT_EQ(std::string::npos, xml.find("profileData")) << xml;
    // Searched without the closing bracket, so an empty or nil state element would be found as
    // well.
    EXPECT_EQ(std::string::npos, xml.find("<state")) << xml;
    // Literal output carries no type attributes; they would belong to SOAP encoding.
    EXPECT_EQ(std::string::npos, xml.find("xsi:type")) << xml;
}

TEST(AnswerWriting, VectorWithoutStorageIsLeftOutWithStorageButNoEntriesIsAnEmptyContainer) {
    kelo__AppAttributeVector empty;
    // The cast gives both list entries one type; a bare nullptr beside &empty would leave the
    // list's type undeducible.
    for (kelo__AppAttributeVector* storage : {static_cast<kelo__AppAttributeVector*>(nullptr), &empty}) {
        kelo__lumShutDownResponse response;
        response.appAttrVector = storage;
        const std::string xml = write([&](struct soap* soap) {
            soap_serialize_kelo__lumShutDownResponse(soap, &response);
            return soap_put_kelo__lumShutDownResponse(soap, &response, "kelo:lumShutDownResponse", "");
        });
        const bool written = xml.find("<appAttrVector") != std::string::npos;
        // One check covers both rounds: the container is expected exactly when the response points
        // at a vector. An item element is expected in neither.
        EXPECT_EQ(storage != nullptr, written) << xml;
        EXPECT_EQ(std::string::npos, xml.find("<item")) << xml;
    }
}

TEST(AnswerWriting, TextVectorIsCopiedUnescapedAndReadsAsAVector) {
    const std::string items = "<item><taskId>1</taskId><state>done</state></item><item><taskId>2</taskId></item>";
    adminsoap::TextVectorResponse response{const_cast<char*>(items.c_str())};
    // There is no serialize step: the items are finished text, with no pointers to look through
    // for shared values.
    const std::string xml = write([&](struct soap* soap) {
        return adminsoap::putTextVectorResponse(soap, "kelo:lumViewTaskResponse", "taskAttrVector", response);
    });
    // The text has to appear unchanged; had it been escaped, its "<" would have become "&lt;" and
    // the search would fail.
    EXPECT_NE(std::string::npos, xml.find("<taskAttrVector>" + items + "</taskAttrVector>")) << xml;

    // Reading with the generated reader shows that rendered text and generated records agree in
    // form: the two items become two entries, and the second, sent without a state, gets a null
    // one.
    Reader reader(xml);
    kelo__lumViewTaskResponse read;
    ASSERT_EQ(SOAP_OK, reader.read([&](struct soap* soap) {
        soap_default_kelo__lumViewTaskResponse(soap, &read);
        return soap_get_kelo__lumViewTaskResponse(soap, &read, "kelo:lumViewTaskResponse", nullptr) != nullptr;
    }));
    ASSERT_NE(nullptr, read.taskAttrVector);
    ASSERT_EQ(2, read.taskAttrVector->__size);
    EXPECT_EQ(1u, read.taskAttrVector->__ptr[0].taskId);
    EXPECT_STREQ("done", read.taskAttrVector->__ptr[0].state);
    EXPECT_EQ(2u, read.taskAttrVector->__ptr[1].taskId);
    EXPECT_EQ(nullptr, read.taskAttrVector->__ptr[1].state);
}

// A null text drops the container but not the response element, so a client still receives a
// complete answer. The first check rules out an empty container too.
TEST(AnswerWriting, AbsentTextVectorWritesNoContainer) {
    const std::string xml = write([&](struct soap* soap) {
        return adminsoap::putTextVectorResponse(soap, "kelo:lumTerminateTaskResponse", "taskTerminateResultVector",
                                                adminsoap::TextVectorResponse{nullptr});
    });
    EXPECT_EQ(std::string::npos, xml.find("taskTerminateResultVector")) << xml;
    EXPECT_NE(std::string::npos, xml.find("lumTerminateTaskResponse")) << xml;
}

// Sharing goes by address, not by content: both fields hold the same pointer, one as appName of
// the first record and one as consumer of the second. Two separate arrays with equal text would
// not count as shared.
TEST(AnswerWriting, SharedValueIsWrittenOnceByReferenceAndReadsBack) {
    char shared[] = "shared-name";
    kelo__AppAttribute apps[2];
    soap_default_kelo__AppAttribute(nullptr, &apps[0]);
    soap_default_kelo__AppAttribute(nullptr, &apps[1]);
    apps[0].appName = shared;
    apps[1].consumer = shared;
    kelo__AppAttributeVector vector;
    vector.__ptr = apps;
    vector.__size = 2;
    kelo__lumViewAppResponse response;
    response.appAttrVector = &vector;
    const std::string xml = write(
        [&](struct soap* soap) {
            soap_serialize_kelo__lumViewAppResponse(soap, &response);
            return soap_put_kelo__lumViewAppResponse(soap, &response, "kelo:lumViewAppResponse", "");
        },
        true);
    // Looks for the start of a reference and leaves the number after it open.
    EXPECT_NE(std::string::npos, xml.find("href=\"#_")) << xml;

    Reader reader(xml);
    kelo__lumViewAppResponse read;
    ASSERT_EQ(SOAP_OK, reader.read([&](struct soap* soap) {
        soap_default_kelo__lumViewAppResponse(soap, &read);
        return soap_get_kelo__lumViewAppResponse(soap, &read, "kelo:lumViewAppResponse", nullptr) != nullptr;
    }));
    ASSERT_NE(nullptr, read.appAttrVector);
    ASSERT_EQ(2, read.appAttrVector->__size);
    // Both fields give the full text again, so the reader has resolved the reference across two
    // different records and field names.
    EXPECT_STREQ("shared-name", read.appAttrVector->__ptr[0].appName);
    EXPECT_STREQ("shared-name", read.appAttrVector->__ptr[1].consumer);
}

}  // namespace
