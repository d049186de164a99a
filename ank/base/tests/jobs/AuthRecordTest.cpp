// The authentication record, the authentication text and the small record
// codecs: golden bytes, version differences and a peer's bad lengths.
#include "ank/base/msg/auth_xdr.h"
#include "ank/base/msg/mox_xdr.h"

#include "ank/base/tests/InChild.h"
#include "ank/base/tests/WireBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using ankbase_test::WireBytes;

std::vector<char> encodeWith(const std::function<int(XDR*)>& coder) {
    std::vector<char> buffer(8192);
    XDR xdrs;
    xdrmem_create(&xdrs, buffer.data(), static_cast<uint32_t>(buffer.size()), XDR_ENCODE);
    EXPECT_EQ(coder(&xdrs), 1);
    buffer.resize(xdrs.x_ops->x_getpostn(&xdrs));
    return buffer;
}

// The decode result and the bytes it consumed.
std::pair<int, uint32_t> decodeWith(std::vector<char> bytes, const std::function<int(XDR*)>& coder) {
    XDR xdrs;
    xdrmem_create(&xdrs, bytes.data(), static_cast<uint32_t>(bytes.size()), XDR_DECODE);
    const int ok = coder(&xdrs);
    return {ok, xdrs.x_ops->x_getpostn(&xdrs)};
}

QrtAuthRecord record(int kind) {
    QrtAuthRecord r{};
    r.uid = 10;
    r.gid = 20;
    std::strcpy(r.userName, "ab");
    r.kind = kind;
    r.value = 7;
    if (kind == 3) {
        r.length = 3;
        std::memcpy(r.inlineData, "xyz", 3);
    }
    return r;
}

TEST(AuthRecord, GoldenBytesAndTheOptionsWordByVersion) {
    QrtHeader v5{}, v6{};
    v5.version = 5;
    v6.version = 6;
    WireBytes other;
    other.i(10).i(20).s("ab").i(1).begin().i(7).end().i(1);
    WireBytes inlineKind;
    inlineKind.i(10).i(20).s("ab").i(3).o({'x', 'y', 'z'}).i(1);
    QrtAuthRecord kind1 = record(1), kind3 = record(3);
    EXPECT_EQ(encodeWith([&](XDR* x) { return xdr_authRecord_(x, &kind1, &v6); }), other.bytes);
    EXPECT_EQ(encodeWith([&](XDR* x) { return xdr_authRecord_(x, &kind3, &v5); }), inlineKind.bytes)
        << "encoding always writes the options word";

    std::vector<char> withoutOptions(other.bytes.begin(), other.bytes.end() - 4);
    QrtAuthRecord back{};
    auto got = decodeWith(withoutOptions, [&](XDR* x) { return xdr_authRecord_(x, &back, &v5); });
    EXPECT_EQ(got.first, 1);
    EXPECT_EQ(got.second, withoutOptions.size());
    EXPECT_EQ(back.options, -1);
    EXPECT_EQ(back.value, 7);
    EXPECT_STREQ(back.userName, "ab");
    got = decodeWith(inlineKind.bytes, [&](XDR* x) { return xdr_authRecord_(x, &back, &v6); });
    EXPECT_EQ(got.first, 1);
    EXPECT_EQ(back.options, 1);
    ASSERT_EQ(back.length, 3);
    EXPECT_EQ(std::string(back.inlineData, 3), "xyz");

    EXPECT_EQ(authRecordSize_(&kind1), 0 + 44);
    EXPECT_EQ(authRecordSize_(&kind3), 0 + 0 + 48);
    EXPECT_EQ(authRecordSize_(nullptr), 0);
}

TEST(AuthRecord, BadLengthsFail) {
    QrtHeader v6{};
    v6.version = 6;
    struct Case {
        const char* name;
        WireBytes wire;
    } cases[] = {
        {"inline data above 4096", WireBytes().i(1).i(2).s("u").i(4).u(5000)},
        {"owned data longer than the message", WireBytes().i(1).i(2).s("u").i(2).u(1000000).i(0)},
        {"name above 39 characters", WireBytes().i(1).i(2).s(std::string(40, 'n')).i(1)},
        {"section shorter than its length word", WireBytes().i(1).i(2).s("u").i(1).u(3).i(7).i(1)},
    };
    for (const Case& c : cases) {
        QrtAuthRecord back{};
        EXPECT_EQ(decodeWith(c.wire.bytes, [&](XDR* x) { return xdr_authRecord_(x, &back, &v6); }).first, 0)
            << c.name;
        EXPECT_EQ(back.data, nullptr) << c.name;
    }
}

TEST(AuthRecord, MessageLengthCoversTheRecordAndTheBody) {
    ankbase_test::runInChild([] {
        unsetenv("QRT_STRICT_CHECKING");
        unsetenv("QRT_SECURE_COMM");
        QrtAuthRecord auth = record(1);
        QrtHeader header{};
        header.opCode = 5;
        int32_t body = 99;
        auto coder = [](XDR* x, void* b, QrtHeader*) { return xdr_int(x, static_cast<int32_t*>(b)); };
        const auto wire = encodeWith([&](XDR* x) { return xdr_encodeMsg_(x, &body, &header, coder, 0, &auth); });
        const uint32_t recordBytes = static_cast<uint32_t>(WireBytes().i(10).i(20).s("ab").i(1).begin().i(7).end().i(1).bytes.size());
        ASSERT_EQ(wire.size(), 16 + recordBytes + 4);
        EXPECT_EQ(header.length, recordBytes + 4);
        EXPECT_EQ(std::vector<char>(wire.begin() + 8, wire.begin() + 12), WireBytes().u(recordBytes + 4).bytes);
        EXPECT_EQ(static_cast<unsigned char>(wire[4]), 0x13) << "version 19 in the top byte of word 1";
    });
}

TEST(SmallRecords, GoldenBytes) {
    QrtKText text{};
    text.length = 3;
    std::memcpy(text.data, "abc", 3);
    QrtShortsRecord shorts{1, {-1, 2, 3, 4, 5}, {6, 7, 8, 9}};
    QrtTripleEntry entry{0, const_cast<char*>("a"), nullptr, const_cast<char*>("cc")};
    struct Case {
        const char* name;
        std::function<int(XDR*)> coder;
        WireBytes expected;
    } cases[] = {
        {"ktext", [&](XDR* x) { return xdr_ktext(x, &text); }, WireBytes().i(3).o({}).i(0)},
        {"shorts", [&](XDR* x) { return xdr_shortsRecord_(x, &shorts); },
         WireBytes().i(1).i(-1).i(2).i(3).i(4).i(5).i(0).i(6).i(7).i(8).i(9)},
        {"triple", [&](XDR* x) { return xdr_tripleEntry_(x, &entry); }, WireBytes().i(2).s("a").s("cc")},
    };
    // The ktext data are opaque bytes without a length of their own.
    cases[0].expected = WireBytes().i(3);
    cases[0].expected.bytes.insert(cases[0].expected.bytes.end(), {'a', 'b', 'c', 0});
    for (const Case& c : cases) EXPECT_EQ(encodeWith(c.coder), c.expected.bytes) << c.name;

    QrtShortsRecord back{};
    ASSERT_EQ(decodeWith(cases[1].expected.bytes, [&](XDR* x) { return xdr_shortsRecord_(x, &back); }).first, 1);
    EXPECT_EQ(back.shorts[0], -1);
    EXPECT_EQ(back.words[3], 9);
    EXPECT_EQ(tripleSize_(&entry), (0 + 8) + 8 + 0 + 12);
}

TEST(SmallRecords, KTextLongerThanItsRoomFailsWithItsText) {
    ankbase_test::StderrToFile captured(::testing::TempDir() + "ktext_stderr_" + std::to_string(getpid()));
    QrtKText back{};
    EXPECT_EQ(decodeWith(WireBytes().i(2000).bytes, [&](XDR* x) { return xdr_ktext(x, &back); }).first, 0);
    EXPECT_NE(captured.text().find("xdr_ktext: failed length 2000\n"), std::string::npos);
}

TEST(SmallRecords, CountedBlockAndTagListRespectTheirBounds) {
    QrtCounted block{};
    EXPECT_EQ(decodeWith(WireBytes().u(1000000).i(0).bytes, [&](XDR* x) { return xdr_counted_(x, &block); }).first, 0);
    EXPECT_EQ(block.bytes, nullptr);
    // The size, then the bytes as a counted block.
    ASSERT_EQ(decodeWith(WireBytes().u(3).o({1, 2, 3}).bytes, [&](XDR* x) { return xdr_counted_(x, &block); }).first, 1);
    ASSERT_EQ(block.size, 3u);
    EXPECT_EQ(block.bytes[2], 3);
    XDR freeing{};
    freeing.x_op = XDR_FREE;
    xdr_counted_(&freeing, &block);

    decltype(QrtTagList::pairs) room = static_cast<decltype(room)>(std::calloc(2, sizeof *room));
    QrtTagList list{0, room};
    ASSERT_EQ(tagListAppend_(&list, 20, "a long name"), 1);
    ASSERT_EQ(tagListAppend_(&list, 21, "x"), 1);
    const auto wire = encodeWith([&](XDR* x) { return xdr_tagList_(x, &list); });
    EXPECT_EQ(wire, WireBytes().i(2).i(20).s("a long name").i(21).s("x").bytes);
    tagListFree_(&list);
    QrtTagList small{1, room};  // room for one pair only
    EXPECT_EQ(decodeWith(wire, [&](XDR* x) { return xdr_tagList_(x, &small); }).first, 0);
    QrtTagList enough{2, room};
    ASSERT_EQ(decodeWith(wire, [&](XDR* x) { return xdr_tagList_(x, &enough); }).first, 1);
    EXPECT_STREQ(enough.pairs[0].text, "a long name");
    tagListFree_(&enough);
    std::free(room);
}

TEST(SmallRecords, TripleListRoundTripAndPeerCount) {
    QrtTripleEntry entries[2] = {{0, const_cast<char*>("a"), const_cast<char*>("b"), nullptr},
                                 {0, const_cast<char*>("c"), nullptr, nullptr}};
    QrtTripleList list{2, const_cast<char*>("list"), entries};
    const auto wire = encodeWith([&](XDR* x) { return xdr_tripleList_(x, &list, nullptr); });
    QrtTripleList back{};
    ASSERT_EQ(decodeWith(wire, [&](XDR* x) { return xdr_tripleList_(x, &back, nullptr); }).first, 1);
    ASSERT_EQ(back.count, 2);
    EXPECT_STREQ(back.name, "list");
    EXPECT_STREQ(back.entries[0].second, "b");
    EXPECT_EQ(back.entries[1].second, nullptr);
    EXPECT_EQ(tripleListSize_(&list), (4 + 8) + 4 + (tripleSize_(&entries[0]) + 4) + (tripleSize_(&entries[1]) + 4));
    XDR freeing{};
    freeing.x_op = XDR_FREE;
    xdr_tripleList_(&freeing, &back, nullptr);
    EXPECT_EQ(back.entries, nullptr);

    QrtTripleList huge{};
    EXPECT_EQ(decodeWith(WireBytes().i(1000000).s("n").i(0).bytes,
                         [&](XDR* x) { return xdr_tripleList_(x, &huge, nullptr); })
                  .first,
              0);
    EXPECT_EQ(huge.entries, nullptr);
}

}  // namespace
