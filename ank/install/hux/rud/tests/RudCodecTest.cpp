// The shared building blocks: golden words of values, attributes, host
// slots and the container specification; sub-record lengths; the decode
// guards; the request writer; the name tables.
#include "ank/install/hux/rud/tests/RudGolden.h"

#include <gtest/gtest.h>

#include <cstring>

// Set by the allocator wrapper of the plain build (absent under the
// sanitizers, whose allocator limit does the same).
extern "C" size_t g_refusedAllocations __attribute__((weak));

namespace rud_test {
namespace {

// The weak symbol has a null address when nothing defines it, so the address is tested before the
// counter is read. Without a counter the result stays 0 and before-and-after comparisons hold
// trivially.
size_t refusedAllocations() { return &g_refusedAllocations ? g_refusedAllocations : 0; }

// One limit as a sub-record: 0x14 is 20, the length word's own 4 bytes plus two 64-bit values of
// 8. Both arguments are given low word first.
std::string limitWords(const char* soft, const char* hard) {
    return std::string(" 00000014 ") + soft + " " + hard;
}
// -1 as a 64-bit value has all bits set, so its two words look the same in either order.
const char* const kUnlimited = "FFFFFFFF FFFFFFFF";

rud_value_t value(int type) {
    rud_value_t v{};
    v.type = type;
    return v;
}

// A row names its case, then gives an encoder, the expected words, a decoder with its checks, and
// the size bound for the same record. The lambdas capture nothing, so each builds its record anew.
const GoldenRows kRows({
    {"double value 1.0",
     [] {
         rud_value_t v = value(RUD_VALUE_DOUBLE);
         // As an IEEE double 1.0 is 3FF00000 00000000, and the high word goes first, unlike in the
         // 64-bit integers below.
         v.value.d = 1.0;
         return encode(xdr_rud_value_, &v);
     },
     "0000000A 3FF00000 00000000",
     [](const std::string& data) {
         return decodeInPlace<rud_value_t>(xdr_rud_value_, data, 5, [](const rud_value_t& v) {
             EXPECT_EQ(v.type, RUD_VALUE_DOUBLE);
             EXPECT_EQ(v.value.d, 1.0);
         });
     },
     [] {
         rud_value_t v = value(RUD_VALUE_DOUBLE);
         return rudSizeValue_(&v);
     }},
    {"long value -5",
     [] {
         rud_value_t v = value(RUD_VALUE_LONG);
         // The low word FFFFFFFB comes first, then FFFFFFFF from the sign extension. Type 12 is
         // the leading 0000000C.
         v.value.l = -5;
         return encode(xdr_rud_value_, &v);
     },
     "0000000C FFFFFFFB FFFFFFFF",
     [](const std::string& data) {
         return decodeInPlace<rud_value_t>(xdr_rud_value_, data, 5,
                                           [](const rud_value_t& v) { EXPECT_EQ(v.value.l, -5); });
     },
     [] {
         rud_value_t v = value(RUD_VALUE_LONG);
         return rudSizeValue_(&v);
     }},
    {"64-bit value, low word first",
     [] {
         rud_value_t v = value(RUD_VALUE_INT64);
         // The two halves differ, 1 above and 2 below, so a swapped word order would show.
         v.value.i64 = (int64_t{1} << 32) | 2;
         return encode(xdr_rud_value_, &v);
     },
     "00000007 00000002 00000001",
     [](const std::string& data) {
         return decodeInPlace<rud_value_t>(xdr_rud_value_, data, 5, [](const rud_value_t& v) {
             EXPECT_EQ(v.value.i64, (int64_t{1} << 32) | 2);
         });
     },
     [] {
         rud_value_t v = value(RUD_VALUE_INT64);
         return rudSizeValue_(&v);
     }},
    {"attribute list with a text value",
     [] {
         char name[] = "ab", text[] = "xyz";
         rud_attr_t attr{name, value(RUD_VALUE_STRING)};
         attr.value.value.str = text;
         // The attribute travels as a sub-record of 0x18 = 24 bytes: 4 for the length word, 8 for
         // "ab" with its length and padding, 4 for the type, 8 for "xyz" with its length and
         // padding.
         rud_attrlist_t list{1, &attr};
         return encode(xdr_rud_attrlist_, &list);
     },
     "00000001 00000018 00000002 61620000 0000000D 00000003 78797A00",
     [](const std::string& data) {
         return decodeInPlace<rud_attrlist_t>(xdr_rud_attrlist_, data, 5, [](const rud_attrlist_t& list) {
             ASSERT_EQ(list.count, 1);
             EXPECT_STREQ(list.attrs[0].name, "ab");
             EXPECT_STREQ(list.attrs[0].value.value.str, "xyz");
         });
     },
     [] {
         char name[] = "ab", text[] = "xyz";
         rud_attr_t attr{name, value(RUD_VALUE_STRING)};
         attr.value.value.str = text;
         rud_attrlist_t list{1, &attr};
         return rudSizeAttrList_(&list);
     }},
    {"host slots",
     [] {
         char host[] = "hostA";
         // Five characters are padded with three zero bytes to 8, so the record takes 16 bytes.
         // The codec is called directly, so no length word precedes it.
         rud_hostslots_t slots{host, 3};
         return encode(xdr_rud_hostslots_, &slots);
     },
     "00000005 686F7374 41000000 00000003",
     [](const std::string& data) {
         return decodeInPlace<rud_hostslots_t>(xdr_rud_hostslots_, data, 5, [](const rud_hostslots_t& s) {
             EXPECT_STREQ(s.hostName, "hostA");
             EXPECT_EQ(s.slots, 3);
         });
     },
     [] {
         char host[] = "hostA";
         rud_hostslots_t slots{host, 3};
         return rudSizeHostSlots_(&slots);
     }},
    {"specification without extra text",
     [] {
         // The texts and the array come from strdup and calloc because the specification owns them
         // and rud_free_containerSpec releases them.
         rud_containerSpec_t* spec = rud_create_containerSpec();
         spec->command = strdup("a");
         spec->user = strdup("u");
         spec->envCount = 1;
         spec->env = static_cast<char**>(calloc(1, sizeof(char*)));
         spec->env[0] = strdup("X=1");
         // A single limit differs from the unlimited default, and only in its soft half, so a
         // limit written at the wrong index or with its halves swapped changes the expected words.
         spec->limits[1].soft = (int64_t{1} << 32) | 2;
         // The wire order is not the order of the structure: two zero words stand between the
         // command and the user, and two more between the user and the environment count.
         const std::string out = encode(xdr_rud_containerSpec_, &spec);
         rud_free_containerSpec(spec);
         return out;
     },
     "00000001 61000000 00000000 00000000 00000001 75000000 00000000 00000000 00000001 00000003 583D3100 00000008" +
         limitWords(kUnlimited, kUnlimited) + limitWords("00000002 00000001", kUnlimited) +
         limitWords(kUnlimited, kUnlimited) + limitWords(kUnlimited, kUnlimited) +
         limitWords(kUnlimited, kUnlimited) + limitWords(kUnlimited, kUnlimited) +
         limitWords(kUnlimited, kUnlimited) + limitWords(kUnlimited, kUnlimited),
     [](const std::string& data) {
         return decodeByPointer<rud_containerSpec_t>(xdr_rud_containerSpec_, data, 5,
                                                     [](const rud_containerSpec_t& spec) {
                                                         EXPECT_STREQ(spec.command, "a");
                                                         // The text was null when encoded and comes back as
                                                         // an empty one, so a reader of a decoded
                                                         // specification tests for "" and not for null. The
                                                         // same goes for the directory.
                                                         ASSERT_NE(spec.extraText, nullptr);
                                                         EXPECT_STREQ(spec.extraText, "");
                                                         EXPECT_STREQ(spec.directory, "");
                                                         ASSERT_EQ(spec.envCount, 1);
                                                         EXPECT_STREQ(spec.env[0], "X=1");
                                                         EXPECT_EQ(spec.limits[1].soft, (int64_t{1} << 32) | 2);
                                                         // The last of the eight limits; FFFFFFFF FFFFFFFF
                                                         // reads back as -1, which means unlimited.
                                                         EXPECT_EQ(spec.limits[7].hard, -1);
                                                     });
     },
     [] {
         rud_containerSpec_t* spec = rud_create_containerSpec();
         spec->command = strdup("a");
         spec->user = strdup("u");
         spec->envCount = 1;
         spec->env = static_cast<char**>(calloc(1, sizeof(char*)));
         spec->env[0] = strdup("X=1");
         // The size is taken while the specification still exists, as it depends on its texts.
         const int size = rudSizeContainerSpec_(spec);
         rud_free_containerSpec(spec);
         return size;
     }},
});

TEST(RudCodec, SubRecordLengthsAreFollowedButNeverBackwardsOrShort) {
    // An attribute "abcde" with a long value: a body of 24 bytes.
    const std::string body = "00000005 61626364 65000000 0000000C 00000007 00000000";
    // Lengths count their own 4 bytes. 0x1C = 28 is exactly the length word and the body; 0x28 =
    // 40 adds three of the four padding words, which are skipped. 0x14 = 20 passes the first
    // check, but the body uses 28 and is released again. 0x34 = 52 needs 48 bytes after the length
    // word where only 44 remain.
    const struct {
        const char* length;
        std::string padding;
        int result;
        uint32_t end;  // reader position after a success
    } cases[] = {
        {"00000028", " 11111111 22222222 33333333 44444444", 1, 40},  // appended fields skipped
        {"0000001C", "", 1, 28},
        {"00000000", "", 0, 0},
        {"00000002", "", 0, 0},
        {"00000014", "", 0, 0},                                        // shorter than its body
        {"00000034", " 11111111 22222222 33333333 44444444", 0, 0},  // beyond the message
    };
    for (const auto& c : cases) {
        // The final word stands for whatever follows the sub-record. It must stay unread after a
        // success, which the position check shows.
        DecodeStream stream(bytes(std::string(c.length) + " " + body + c.padding + " 99999999"));
        rud_attr_t attr{};
        PacketHeader h = header(5);
        // xdr_sized_ takes codecs with an untyped record pointer, hence the cast; the null extra
        // selects the call with three arguments.
        EXPECT_EQ(xdr_sized_(&stream.xdrs, &attr, &h, reinterpret_cast<rudxdrproc_t>(xdr_rud_attr_), nullptr),
                  c.result)
            << c.length;
        if (c.result) {
            EXPECT_EQ(stream.position(), c.end) << c.length;
            EXPECT_STREQ(attr.name, "abcde");
            EXPECT_EQ(attr.value.value.l, 7);
            xdr_free_(reinterpret_cast<rudxdrproc_t>(xdr_rud_attr_), &attr, &h);
        }
        // Holds on both paths: a failed decode leaves the record zero by itself, a successful one
        // was released just above.
        EXPECT_TRUE(isZero(attr)) << c.length;
    }
}

TEST(RudCodec, UnknownValueTypesAndHugeCountsFailBeforeAnyAllocation) {
    // Types 0 and 14 lie just outside the valid range of 1 to 13. The counts of 7FFFFFFF ask for
    // far more than the few bytes behind them. With empty texts the environment count is the
    // seventh word and the limit count the eighth, where 9 is one more than RUD_RLIMIT_COUNT.
    const struct {
        const char* what;
        std::function<int(const std::string&)> decode;
        const char* words;
    } cases[] = {
        {"value type 14", [](const std::string& d) { return decodeInPlace<rud_value_t>(xdr_rud_value_, d, 5, {}); },
         "0000000E 00000001"},
        {"value type 0", [](const std::string& d) { return decodeInPlace<rud_value_t>(xdr_rud_value_, d, 5, {}); },
         "00000000 00000001"},
        {"attribute count", [](const std::string& d) { return decodeInPlace<rud_attrlist_t>(xdr_rud_attrlist_, d, 5, {}); },
         "7FFFFFFF 00000000 00000000"},
        {"text length", [](const std::string& d) { return decodeInPlace<rud_hostslots_t>(xdr_rud_hostslots_, d, 5, {}); },
         "7FFFFFFF 00000000 00000000"},
        {"environment count",
         [](const std::string& d) { return decodeByPointer<rud_containerSpec_t>(xdr_rud_containerSpec_, d, 5, {}); },
         "00000000 00000000 00000000 00000000 00000000 00000000 7FFFFFFF 00000000 00000000"},
        {"nine limits",
         [](const std::string& d) { return decodeByPointer<rud_containerSpec_t>(xdr_rud_containerSpec_, d, 5, {}); },
         "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000009 00000014 00000000 00000000 00000000 "
         "00000000"},
    };
    for (const auto& c : cases) {
        // The counter runs on through the whole process, so each case compares with its own
        // starting value. A decoder that allocated before checking would still fail here, as the
        // allocation is refused, and only the counter would tell the difference.
        const size_t refused = refusedAllocations();
        EXPECT_EQ(c.decode(bytes(c.words)), 0) << c.what;
        EXPECT_EQ(refusedAllocations(), refused) << c.what << ": a large allocation was attempted";
    }
}

TEST(RudCodec, LimitsNotReceivedStayUnlimited) {
    // Six zero words and an environment count of 0, then one limit: length 0x14, soft 5 and hard
    // 6, each with its low word first.
    const std::string data = bytes(
        "00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000001 00000014 00000005 00000000 "
        "00000006 00000000");
    EXPECT_EQ(decodeByPointer<rud_containerSpec_t>(xdr_rud_containerSpec_, data, 5,
                                                   [](const rud_containerSpec_t& spec) {
                                                       EXPECT_EQ(spec.limits[0].soft, 5);
                                                       EXPECT_EQ(spec.limits[0].hard, 6);
                                                       // The peer sent one limit out of eight; the others
                                                       // must keep the unlimited default, since a plain
                                                       // zero would mean a limit of 0.
                                                       EXPECT_EQ(spec.limits[1].soft, -1);
                                                       EXPECT_EQ(spec.envCount, 0);
                                                       // An empty environment is a null pointer, so a
                                                       // reader must go by the count.
                                                       EXPECT_EQ(spec.env, nullptr);
                                                   }),
              1);
}

// Has exactly the signature of rudxdrproc_t, so the codec can be passed without casting the
// function pointer.
int encodeHostSlots(XDR* xdrs, void* record, PacketHeader* header) {
    return xdr_rud_hostslots_(xdrs, static_cast<rud_hostslots_t*>(record), header);
}

TEST(RudCodec, RequestWriterPutsTheHeaderBeforeTheBody) {
    std::vector<char> buffer(256);
    XDR xdrs;
    xdrmem_create(&xdrs, buffer.data(), static_cast<uint32_t>(buffer.size()), XDR_ENCODE);
    PacketHeader h{};
    // Deliberately not 5: the writer must replace the version, as the first expected word shows.
    h.version = 1;
    h.opCode = 9;
    char host[] = "h";
    rud_hostslots_t slots{host, 2};
    ASSERT_EQ(xdr_request_(&xdrs, &slots, &h, encodeHostSlots), 1);
    // Seven header words, 28 bytes, come before the body. The third is the body length 0x0C = 12:
    // 4 for the text length, 4 for the padded "h", 4 for the slots.
    EXPECT_EQ(words(std::string(buffer.data(), xdrs.x_ops->x_getpostn(&xdrs))),
              "00000005 00000009 0000000C 00000000 00000000 00000000 00000000 00000001 68000000 00000002");
    // The writer also stores the length in the caller's header, not only in the stream.
    EXPECT_EQ(h.length, 12);

    xdrmem_create(&xdrs, buffer.data(), static_cast<uint32_t>(buffer.size()), XDR_ENCODE);
    // A request without a body is valid: the header alone is written, and the length left from the
    // previous request, 12, becomes 0.
    ASSERT_EQ(xdr_request_(&xdrs, nullptr, &h, nullptr), 1);
    EXPECT_EQ(xdrs.x_ops->x_getpostn(&xdrs), 28u);
    EXPECT_EQ(h.length, 0);
    EXPECT_EQ(xdr_request_(&xdrs, nullptr, nullptr, nullptr), 0);

    // After the 28 bytes of the header only 4 are left: the length of "h" fits, its characters do
    // not.
    xdrmem_create(&xdrs, buffer.data(), 32, XDR_ENCODE);
    EXPECT_EQ(xdr_request_(&xdrs, &slots, &h, encodeHostSlots), 0) << "a body that does not fit";
}

TEST(RudNames, Tables) {
    const struct {
        // Held as a string and not as a pointer, because hostsbit2str reuses one buffer: with
        // pointers, all its rows would show the text of the last call.
        std::string got;
        const char* expected;
    } cases[] = {
        {hostsbit2str(0x0003), "Mox is unavailable; Wex is unavailable"},
        {hostsbit2str(0), "None"},
        {hostsbit2str(0x0008), "None"},
        {hostsbit2str(0x1100),
         "Host is busy due to load and workload was not reclaimed ; Scavenging agent closed the host and the workload "
         "was reclaimed"},
        {rud_strexitreason(22), "UNKNOWN REASON"},
        {rud_strexitreason(17), "Execution command does not exist"},
        {rud_strexitreason(-1), "UNKNOWN REASON"},
        {rud_strrlimit(8), "unknown limit"},
        {rud_strrlimit(7), "RUD_RLIMIT_AS"},
        {rud_strcontainerstate(6), "ZOMBIE"},
        {rud_strcontainerstate(7), "unknown state"},
        {rud_strhoststatus(3), "REMOVED"},
        {rud_strhoststatus(4), "UNKNOWN"},
    };
    // Indexes just past a table, such as limit 8 or container state 7, and negative ones must give
    // the fallback text. A bit without a text, such as 0x0008, counts as not set and gives "None".
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
    EXPECT_EQ(rud_rlimitbyname("RUD_RLIMIT_NOFILE"), 6);
    // The lookup is case-sensitive, unlike the comparison of host names.
    EXPECT_EQ(rud_rlimitbyname("rud_rlimit_nofile"), -1);
    EXPECT_EQ(rud_rlimitbyname(nullptr), -1);
}

TEST(RudNames, SameHostAndPorts) {
    // Case is ignored, and a short name matches a full one by its first label: "hostA" and
    // "HOSTA.site" are the same. Two full names must agree in the domain too, so "a.x" and "a.y"
    // differ. A mere prefix, an empty name or a null one does not match.
    const struct {
        const char* a;
        const char* b;
        int same;
    } hosts[] = {{"a.b", "A", 1}, {"", "a", 0}, {"host", "hostA", 0}, {"hostA", "HOSTA.site", 1},
                 {nullptr, "a", 0}, {"a.x", "a.y", 0}, {"ab.c", "a.c", 0}};
    for (const auto& c : hosts)
        EXPECT_EQ(rud_samehost(c.a, c.b), c.same) << (c.a ? c.a : "(null)") << " " << c.b;
    // Kind 0 gives the port itself and kind 1 the port plus 3: 7000 becomes 7003. An address
    // without a port starts from the default, so 15 becomes 18. Kind 2 is not known and gives -1.
    const struct {
        const char* address;
        int kind;
        int port;
    } ports[] = {{"h:7000", 0, 7000}, {"h:7000", 1, 7003}, {"h:7000", 2, -1}, {"h", 0, 15}, {"h", 1, 18}};
    for (const auto& c : ports) EXPECT_EQ(rud_portfromaddr(c.address, c.kind, 15), c.port) << c.address << c.kind;
}

}  // namespace
}  // namespace rud_test
