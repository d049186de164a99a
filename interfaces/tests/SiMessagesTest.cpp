/*
 * Pins the octets of the instance protocol's requests, answers and headers, and checks that
 * decoding gives the fields back. Most tests marshal a message, compare its header or body with
 * fixed octets, and unmarshal the body into a fresh object, made directly or by `newRequest` and
 * `newResponse` from an operation code. Others build bodies by hand to reach input that is short,
 * inconsistent, in the other byte order or longer than a field keeps. The last two follow large
 * blocks that are chained into the body.
 */
#include "interfaces/instance/SiOpCodes.h"
#include "interfaces/instance/SiRequests.h"
#include "interfaces/instance/SiResponses.h"
#include "interfaces/tests/SiTestBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace si;
using sitest::hex;
using sitest::marshalled;
using sitest::octets;

namespace {

// The caller owns the block and releases it. The spare octet adds room only: `length()` is still
// the number of octets copied, and an empty string also gets a block with some capacity.
ACE_Message_Block* siMessagesTestBlockOf(const std::string& bytes) {
    ACE_Message_Block* block = new ACE_Message_Block(bytes.size() + 1);
    block->copy(bytes.data(), bytes.size());
    return block;
}

// The marker keeps a missing block apart from an empty one, which gives "".
std::string textOf(const ACE_Message_Block* block) { return block ? testing_util::bytesOf(block) : "<none>"; }

TEST(SiMessagesTest, InvokeRequestIsTheWorkedExample) {
    ACE_Message_Block* input = siMessagesTestBlockOf("hello");
    InvokeServiceRequest request(7, 12, input, 30);
    sitest::Marshalled m = marshalled(request, OP_INVOKE);
    // The length at octets 8 to 11 is 0x15, or 21: 16 octets of numbers and the 5 of "hello". It
    // does not include the header's own 20 octets.
    EXPECT_EQ(hex(octets("01 00 01 00 07 00 00 00 15 00 00 00 00 00 00 00 00 00 00 00")), hex(m.header));
    // Timeout 30, session id 7, task id 12, then the input's count and its octets. Unlike a text,
    // the input has no closing zero, so its count is 5.
    EXPECT_EQ(hex(octets("1E 00 00 00 07 00 00 00 0C 00 00 00 05 00 00 00") + "hello"), hex(m.body));
    // The text form leaves the input out.
    EXPECT_EQ("timeout = 30\nsessionId = 7\ntaskId = 12\n", request.toString());

    InvokeServiceRequest decoded;
    ASSERT_TRUE(decoded.unmarshal(m.body.data(), m.body.size()));
    EXPECT_EQ(30u, decoded.getTimeout());
    EXPECT_EQ(7u, decoded.getSessionId());
    EXPECT_EQ(12u, decoded.getTaskId());
    EXPECT_EQ("hello", textOf(decoded.getInput()));
    input->release();
}

TEST(SiMessagesTest, InputSpanningSeveralBlocksGoesWhole) {
    ACE_Message_Block* input = siMessagesTestBlockOf("abc");
    // The first block now owns the second, so the single `release()` at the end frees both.
    input->cont(siMessagesTestBlockOf("defg"));
    InvokeServiceRequest request(1, 2, input, 0);
    sitest::Marshalled m = marshalled(request, OP_INVOKE);
    // One count covers the whole chain, 3 + 4 = 7, and the octets follow without a mark where one
    // block ends and the next begins.
    EXPECT_EQ(hex(octets("00 00 00 00 01 00 00 00 02 00 00 00 07 00 00 00") + "abcdefg"), hex(m.body));
    input->release();
}

TEST(SiMessagesTest, AnswerWithoutErrorIsTheWorkedExample) {
    BasicServiceResponse answer("1234", nullptr, 0);
    sitest::Marshalled m = marshalled(answer, OP_LOAD_RESPONSE);
    // The text's count includes its closing zero, so "1234" counts 5 and ends at octet 9. Three
    // octets of padding lead to 12, where the error code 0 stands for "no error", followed by the
    // control code. That makes 20 octets, 0x14 in the header.
    EXPECT_EQ(hex(octets("05 00 00 00 31 32 33 34 00 00 00 00 00 00 00 00 00 00 00 00")), hex(m.body));
    EXPECT_EQ(hex(octets("01 00 01 00 0A 00 00 00 14 00 00 00 00 00 00 00 00 00 00 00")), hex(m.header));
    EXPECT_EQ("", answer.toString());
}

TEST(SiMessagesTest, RegisterCarriesTheLibrarysVersion) {
    RegisterSi registration("1234", "1234");
    sitest::Marshalled m = marshalled(registration, OP_REGISTER);
    // Stops the test before `substr(24)` below, which throws if the body is shorter than that.
    ASSERT_EQ(48u, m.body.size());
    // The two ids take 12 octets each: 4 of count, 5 of text with its zero and 3 of padding. The
    // version therefore starts at 24, as three numbers and a text of count 8.
    EXPECT_EQ(hex(octets("04 00 00 00 00 00 00 00 00 00 00 00 08 00 00 00 56 6F 72 61 6C 69 73 00")),
              hex(m.body.substr(24)));
    RegisterSi decoded;
    ASSERT_TRUE(decoded.unmarshal(m.body.data(), m.body.size()));
    EXPECT_EQ("1234", decoded.getProcessId());
    EXPECT_EQ(4, decoded.getVersion().getMajor());
    EXPECT_EQ("Voralis", std::string(decoded.getVersion().getInfo().c_str()));
}

// Takes each request through a full circle: marshal, compare, decode into an object chosen by the
// code, then compare its text and its octets again.
TEST(SiMessagesTest, RequestBodiesAndTheirTexts) {
    struct Case {
        const char* name;
        std::shared_ptr<BasicServiceRequest> request;
        uint16_t opCode;
        const char* body;
        const char* text;
    };
    // The octet after the service name tells whether attributes follow, and it is 1 when there are
    // none. With attributes it is 0 at octet 10, one octet of padding follows, and the four texts
    // start at 12.
    VorApplicationAttributes attributes("app", "c1", "/d", "/l");
    const std::vector<Case> cases = {
        {"deregister", std::make_shared<BasicServiceRequest>(5), OP_DEREGISTER, "05 00 00 00", "timeout = 5\n"},
        {"load", std::make_shared<LoadServiceRequest>("u", 2), OP_LOAD, "02 00 00 00 02 00 00 00 75 00",
         "timeout = 2\nmoduleUrl = u\n"},
        {"create without attributes", std::make_shared<CreateServiceRequest>("s", 1), OP_CREATE,
         "01 00 00 00 02 00 00 00 73 00 01", "timeout = 1\nm_serviceName = s\n"},
        {"create with attributes", std::make_shared<CreateServiceRequest>("s", 1, &attributes), OP_CREATE,
         "01 00 00 00 02 00 00 00 73 00 00 00 04 00 00 00 61 70 70 00 03 00 00 00 63 31 00 00 03 00 00 00 2F 64 00 00 "
         "03 00 00 00 2F 6C 00",
         "timeout = 1\nm_serviceName = s\n"},
        {"bind without common data", std::make_shared<BindServiceRequest>(9, nullptr, 4), OP_BIND,
         "04 00 00 00 09 00 00 00 00 00 00 00", "timeout = 4\nm_sessionId = 9\n"},
        {"unbind", std::make_shared<UnbindServiceRequest>(9, 4), OP_UNBIND, "04 00 00 00 09 00 00 00",
         "timeout = 4\nm_sessionId = 9\n"},
        {"interrupt", std::make_shared<InterruptServiceRequest>(2, 0), OP_INTERRUPT, "00 00 00 00 02 00 00 00",
         "timeout = 0\nm_keloEvent = 2\n"},
        {"update", std::make_shared<UpdateSessionRequest>(9, 3, nullptr, 6), OP_UPDATE_SESSION,
         "06 00 00 00 09 00 00 00 03 00 00 00 00 00 00 00", "timeout = 6\nsessionId = 9\nm_updateSeqNum = 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sitest::Marshalled m = marshalled(*c.request, c.opCode);
        EXPECT_EQ(hex(octets(c.body)), hex(m.body));
        EXPECT_EQ(c.text, c.request->toString());
        // The object comes from the code alone, as a receiver would get it, so a code mapped to
        // the wrong class shows up in the comparisons below.
        std::unique_ptr<BasicServiceRequest> decoded = newRequest(c.opCode);
        ASSERT_TRUE(decoded);
        ASSERT_TRUE(decoded->unmarshal(m.body.data(), m.body.size()));
        EXPECT_EQ(c.text, decoded->toString());
        // Encoding once more catches what `toString` leaves out: a create request prints the same
        // text with and without attributes.
        EXPECT_EQ(hex(m.body), hex(marshalled(*decoded, c.opCode).body));
    }
}

TEST(SiMessagesTest, CreateRequestHandsItsDecodedAttributesOver) {
    VorApplicationAttributes attributes("app", "c1", "/deploy", "/log");
    CreateServiceRequest request("svc", 1, &attributes);
    sitest::Marshalled m = marshalled(request, OP_CREATE);
    CreateServiceRequest decoded;
    ASSERT_TRUE(decoded.unmarshal(m.body.data(), m.body.size()));
    // Ownership moves to the caller, so a second look at the request finds null, as checked below.
    std::unique_ptr<VorApplicationAttributes> taken = decoded.takeAttributes();
    ASSERT_TRUE(taken);
    EXPECT_EQ("app", taken->applicationName);
    EXPECT_EQ("c1", taken->consumerId);
    EXPECT_EQ("/deploy", taken->deployDirectory);
    EXPECT_EQ("/log", taken->logDirectory);
    EXPECT_EQ(nullptr, decoded.getAttributes());

    CreateServiceRequest without("svc", 1);
    sitest::Marshalled plain = marshalled(without, OP_CREATE);
    CreateServiceRequest decodedPlain;
    ASSERT_TRUE(decodedPlain.unmarshal(plain.body.data(), plain.body.size()));
    // The flag for "no attributes" must decode to null and not to an object with empty texts.
    EXPECT_EQ(nullptr, decodedPlain.getAttributes());
}

TEST(SiMessagesTest, ErrorRecordTravelsWithItsMessageCut) {
    // The code has its top bit set and so is negative as an `int32_t`. It has to come back
    // unchanged from its four octets.
    VorErrorInfo error(static_cast<int32_t>(0x8a00ea61), "here.cpp:1", "detail", "name",
                       vor::ArgList{ACE_CString("a"), ACE_CString("bb")});
    ACE_Message_Block* data = siMessagesTestBlockOf("DATA");
    error.setData(data);
    // The record must keep the data on its own account: this reference is given up before the
    // answer is marshalled, and "DATA" is still expected at the far end.
    data->release();
    error.setFlag(true);
    InvokeServiceResponse answer("77", &error, -4, 1, 2, nullptr);
    sitest::Marshalled m = marshalled(answer, OP_INVOKE_RESPONSE);
    InvokeServiceResponse decoded;
    ASSERT_TRUE(decoded.unmarshal(m.body.data(), m.body.size()));
    // Hands the record over to the caller, which then reads it apart from the answer.
    std::unique_ptr<IVorErrorInfo> record = decoded.takeError();
    ASSERT_TRUE(record);
    EXPECT_EQ(error.getCode(), record->getCode());
    EXPECT_EQ("here.cpp:1", std::string(record->getLocation().c_str()));
    EXPECT_EQ("detail", std::string(record->getDetail().c_str()));
    EXPECT_EQ("name", std::string(record->getName().c_str()));
    ASSERT_EQ(2u, record->getArguments().size());
    EXPECT_EQ("bb", std::string(record->getArguments()[1].c_str()));
    EXPECT_EQ("DATA", textOf(record->getData()));
    EXPECT_TRUE(record->getFlag());
    EXPECT_EQ(-4, decoded.getControlCode());
    EXPECT_EQ(2u, decoded.getTaskId());
    // A null output travels as a count of 0 and comes back as null.
    EXPECT_EQ(nullptr, decoded.getOutput());
}

// The body is put together with a CDR stream, field by field, so the text can be longer than what
// a record holds.
TEST(SiMessagesTest, ErrorMessageOf300CharactersArrivesCutTo256) {
    // A peer's answer whose message text is longer than the record keeps.
    const std::string message(300, 'm');
    ACE_OutputCDR out(size_t(0), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
    auto writeText = [](ACE_OutputCDR& out, const std::string& text) {
        out.write_string(static_cast<ACE_CDR::ULong>(text.size()), text.c_str());
    };
    writeText(out, "1");
    out.write_ulong(0x8a00ea61);
    writeText(out, "loc");
    writeText(out, "");
    writeText(out, "");
    // No arguments: the count alone, with no texts after it.
    out.write_ulong(0);
    // The two-octet mark for data. Being 1, it announces a count, the octets and then the message
    // text; when it is 0, none of these are in the body.
    out.write_ushort(1);
    out.write_ulong(2);
    out.write_octet_array(reinterpret_cast<const ACE_CDR::Octet*>("xy"), 2);
    writeText(out, message);
    // The flag, followed by the control code. The stream pads between the two, because the flag
    // takes only 2 octets.
    out.write_ushort(0);
    out.write_long(0);
    const std::string body = testing_util::bytesOf(out.begin());
    BasicServiceResponse decoded;
    ASSERT_TRUE(decoded.unmarshal(body.data(), body.size()));
    ASSERT_TRUE(decoded.getError());
    // The record keeps the first 256 characters. The other 44 still have to be read past, or the
    // flag and control code would be taken from the middle of the text.
    EXPECT_EQ(std::string(256, 'm'), std::string(decoded.getError()->getMessage().c_str()));
    EXPECT_EQ("xy", textOf(decoded.getError()->getData()));
    EXPECT_FALSE(decoded.getError()->getFlag());
}

// The empty texts still take 8 octets each: a count of 1, the closing zero and 3 of padding. The
// two marks of 2 octets lie at 40 and 42, so the control code follows at 44 without padding and
// the session id at 48.
TEST(SiMessagesTest, ErrorWithoutDataHasNoMessageText) {
    VorErrorInfo error(static_cast<int32_t>(0x8a00ea61), "l", "", "", vor::ArgList());
    error.setFlag(false);
    ServiceSessionResponse answer("1", &error, 0, 5);
    sitest::Marshalled m = marshalled(answer, OP_BIND_RESPONSE);
    // instance id, code, three texts, no arguments, hasData 0, flag 0, control code, session id.
    EXPECT_EQ(hex(octets("02 00 00 00 31 00 00 00 61 EA 00 8A 02 00 00 00 6C 00 00 00 01 00 00 00 00 00 00 00 01 00 "
                         "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 05 00 00 00")),
              hex(m.body));
}

TEST(SiMessagesTest, HeaderReadsInTheByteOrderItNames) {
    CdrHeader little;
    // The first octet names the byte order: 01 here for little-endian, 00 in the next header for
    // big-endian. The version is at octet 2, the operation code at 4 and the length at 8.
    ASSERT_TRUE(little.read(octets("01 00 01 00 07 00 00 00 15 00 00 00 00 00 00 00 00 00 00 00").data(), 20));
    EXPECT_EQ(1, little.getVersion());
    EXPECT_EQ(OP_INVOKE, little.getOpCode());
    EXPECT_EQ(21u, little.getLength());

    CdrHeader big;
    // The same fields with the high octet first: 00 00 01 15 is 0x115. Read the other way round it
    // would be 0x15010000.
    ASSERT_TRUE(big.read(octets("00 00 00 01 00 07 00 00 00 00 01 15 00 00 00 09 00 00 00 09").data(), 20));
    EXPECT_EQ(1, big.getVersion());
    EXPECT_EQ(OP_INVOKE, big.getOpCode());
    EXPECT_EQ(0x115u, big.getLength());

    CdrHeader tooShort;
    // Fewer than 20 octets are refused, and the length keeps its initial 0.
    EXPECT_FALSE(tooShort.read("\x01\x00", 2));
    EXPECT_EQ(0u, tooShort.getLength());
}

TEST(SiMessagesTest, ShortAndInconsistentBodies) {
    // A body that ends early: later fields keep their initial values.
    const std::string early = octets("1E 00 00 00 07 00 00 00");
    InvokeServiceRequest partial;
    // The 8 octets end exactly after the session id. That counts as success, so a caller cannot
    // tell from the result alone that the task id was absent.
    ASSERT_TRUE(partial.unmarshal(early.data(), early.size()));
    EXPECT_EQ(7u, partial.getSessionId());
    EXPECT_EQ(0u, partial.getTaskId());
    EXPECT_EQ(nullptr, partial.getInput());

    BasicServiceRequest empty;
    // The extreme of the same rule: a body of no octets decodes, with each field at its initial
    // value.
    EXPECT_TRUE(empty.unmarshal("", 0));
    EXPECT_EQ(0u, empty.getTimeout());

    // Counts that claim more octets than the body has are refused.
    struct Case {
        const char* name;
        std::shared_ptr<ICdrAble> message;
        const char* body;
    };
    // The counts claim 1000 octets where 5 follow, 0xFFFFFFFF where 1 follows, and so on. The
    // largest one matters for the check itself: added to a position of 16 in 32 bits it wraps to
    // 15 and would seem to fit, so it has to be compared with the octets that remain.
    const std::vector<Case> cases = {
        {"input count", std::make_shared<InvokeServiceRequest>(),
         "1E 00 00 00 07 00 00 00 0C 00 00 00 E8 03 00 00 61 62 63 64 65"},
        {"huge input count", std::make_shared<InvokeServiceRequest>(),
         "1E 00 00 00 07 00 00 00 0C 00 00 00 FF FF FF FF 61"},
        {"text count", std::make_shared<LoadServiceRequest>(), "02 00 00 00 40 00 00 00 75 00"},
        {"instance id count", std::make_shared<BasicServiceResponse>(), "FF FF FF 7F 31 00"},
        {"argument count", std::make_shared<BasicServiceResponse>(),
         "02 00 00 00 31 00 00 00 61 EA 00 8A 01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 "
         "FF FF FF FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string body = octets(c.body);
        // The argument count is the last field of its body, so it must be refused without making
        // room for that many texts first.
        EXPECT_FALSE(c.message->unmarshal(body.data(), body.size()));
    }
}

TEST(SiMessagesTest, BodyAtAnOddAddressReadsTheSame) {
    const std::string body = octets("1E 00 00 00 07 00 00 00 0C 00 00 00 02 00 00 00 61 62");
    // One octet in front moves the numbers off their natural alignment in memory. The task id must
    // still be found at octet 8 of the body, whatever its address.
    std::string shifted = "x" + body;
    InvokeServiceRequest decoded;
    ASSERT_TRUE(decoded.unmarshal(shifted.data() + 1, body.size()));
    EXPECT_EQ(12u, decoded.getTaskId());
    EXPECT_EQ("ab", textOf(decoded.getInput()));
}

TEST(SiMessagesTest, AnswerClassesByCode) {
    // The temporary object lives until the end of the whole expression, so the pointer is valid
    // while the cast looks at it.
    EXPECT_TRUE(dynamic_cast<ServiceSessionResponse*>(newResponse(OP_UNBIND_RESPONSE).get()));
    EXPECT_TRUE(dynamic_cast<InvokeServiceResponse*>(newResponse(OP_INVOKE_RESPONSE).get()));
    EXPECT_TRUE(dynamic_cast<UpdateSessionResponse*>(newResponse(OP_UPDATE_SESSION_RESPONSE).get()));
    // Registering has its own class, which neither factory makes: both return null for its code,
    // as `newRequest` does for 19.
    EXPECT_FALSE(newResponse(OP_REGISTER));
    EXPECT_FALSE(newRequest(OP_REGISTER));
    EXPECT_FALSE(newRequest(19));
    EXPECT_TRUE(isRequestCode(OP_UPDATE_SESSION));
    EXPECT_FALSE(isRequestCode(OP_REGISTER));

    UpdateSessionResponse answer("1", nullptr, 0, 4, 8);
    sitest::Marshalled m = marshalled(answer, OP_UPDATE_SESSION_RESPONSE);
    std::unique_ptr<BasicServiceResponse> decoded = newResponse(OP_UPDATE_SESSION_RESPONSE);
    ASSERT_TRUE(decoded->unmarshal(m.body.data(), m.body.size()));
    // The cast is unchecked and relies on the class that the `dynamic_cast` above expects for this
    // code.
    EXPECT_EQ(8u, static_cast<UpdateSessionResponse*>(decoded.get())->getUpdateSeqNum());
}

}  // namespace

namespace {

// A large data block goes into the body by reference; the octets are the same either way.
TEST(SiMessagesTest, LargeOutputIsChainedNotCopied) {
    const std::string octetsIn(1 << 20, 'o');
    ACE_Message_Block* output = siMessagesTestBlockOf(octetsIn);
    si::InvokeServiceResponse answer("1234", nullptr, 0, 7, 12, output);
    si::CdrHeader header(1, si::OP_INVOKE_RESPONSE);
    const ACE_Message_Block* chain = answer.marshal(header);
    ASSERT_NE(nullptr, chain);
    bool shared = false;
    // A block that reads from the very address of `output` proves that the megabyte was linked in.
    // Comparing the octets alone could not tell a link from a copy.
    for (const ACE_Message_Block* block = chain; block; block = block->cont())
        if (block->rd_ptr() == output->rd_ptr()) shared = true;
    EXPECT_TRUE(shared);
    si::InvokeServiceResponse decoded;
    // The chain begins with the header, while `unmarshal` expects the body alone, so the header's
    // octets are cut off.
    const std::string body = testing_util::bytesOf(chain).substr(si::CdrHeader::size());
    ASSERT_TRUE(decoded.unmarshal(body.data(), body.size()));
    EXPECT_EQ(octetsIn, textOf(decoded.getOutput()));
    EXPECT_EQ(12u, decoded.getTaskId());
    output->release();
}

// Fields written after a chained block keep their alignment from the body's start.
TEST(SiMessagesTest, FieldsAfterAChainedBlockStayAligned) {
    VorErrorInfo error(static_cast<int32_t>(0x8a00ea61), "here.cpp:1", "detail", "name", vor::ArgList{});
    // The odd size makes padding necessary after the chained block. The data lies at octets 64 to
    // 1064 of the body, so 3 octets of padding must follow before the message's count at 1068.
    // Counting from the start of a new block instead would misplace each later field.
    ACE_Message_Block* data = siMessagesTestBlockOf(std::string(1001, 'd'));
    error.setData(data);
    data->release();
    error.setMessage("the message");
    error.setFlag(true);
    // The second large block comes last, at octet 1104, after the control code, the two ids and
    // its own count. If the padding after the first block were wrong, these would be misread too.
    ACE_Message_Block* output = siMessagesTestBlockOf(std::string(2003, 'o'));
    si::InvokeServiceResponse answer("77", &error, -4, 5, 6, output);
    sitest::Marshalled m = marshalled(answer, si::OP_INVOKE_RESPONSE);
    si::InvokeServiceResponse decoded;
    ASSERT_TRUE(decoded.unmarshal(m.body.data(), m.body.size()));
    std::unique_ptr<IVorErrorInfo> record = decoded.takeError();
    ASSERT_TRUE(record);
    EXPECT_EQ(std::string(1001, 'd'), textOf(record->getData()));
    EXPECT_EQ("the message", std::string(record->getMessage().c_str()));
    EXPECT_TRUE(record->getFlag());
    EXPECT_EQ(-4, decoded.getControlCode());
    EXPECT_EQ(5u, decoded.getSessionId());
    EXPECT_EQ(6u, decoded.getTaskId());
    EXPECT_EQ(std::string(2003, 'o'), textOf(decoded.getOutput()));
    output->release();
}

}  // namespace
