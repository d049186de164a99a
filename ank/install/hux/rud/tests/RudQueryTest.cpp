// Query and administration records: golden words, host information rows,
// version gates, the operation 2 and 12 decoders and the table writer.
#include "ank/install/hux/rud/tests/RudGolden.h"
#include "ank/install/hux/rud/rud_query.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rud_test {
namespace {

char* dup(const char* text) { return strdup(text); }

const GoldenRows rudQueryTestKRows({
    {"host query for hostA and hostB with empty requirement",
     [] {
         char empty[] = "", a[] = "hostA", b[] = "hostB";
         char* names[] = {a, b};
         rud_hostquery_t query{empty, 2, names};
         return encode(xdr_rud_hostquery_, &query);
     },
     "00000000 00000002 00000005 686F7374 41000000 00000005 686F7374 42000000",
     [](const std::string& data) {
         return decodeInPlace<rud_hostquery_t>(xdr_rud_hostquery_, data, 5, [](const rud_hostquery_t& q) {
             EXPECT_STREQ(q.resReq, "");
             ASSERT_EQ(q.hostCount, 2);
             EXPECT_STREQ(q.hostNames[1], "hostB");
             EXPECT_EQ(q.hostNames[2], nullptr) << "the empty slot after the names";
         });
     },
     [] {
         char empty[] = "", a[] = "hostA", b[] = "hostB";
         char* names[] = {a, b};
         rud_hostquery_t query{empty, 2, names};
         return rudSizeHostQuery_(&query);
     }},
    {"bytes of length 5: the length twice and 3 bytes of padding",
     [] {
         char data[] = "ABCDE";
         rud_bytes_t bytes{5, data};
         return encode(xdr_rud_bytes_, &bytes);
     },
     "00000005 00000005 41424344 45000000",
     [](const std::string& data) {
         return decodeInPlace<rud_bytes_t>(xdr_rud_bytes_, data, 5, [](const rud_bytes_t& b) {
             ASSERT_EQ(b.length, 5);
             EXPECT_EQ(std::string(b.bytes, 5), "ABCDE");
         });
     },
     [] {
         rud_bytes_t bytes{5, nullptr};
         return rudSizeBytes_(&bytes);
     }},
    {"identity at version 4 with its level",
     [] {
         char name[] = "cl", t2[] = "";
         rud_uname_t u{name, t2, 1.5f, 3};
         rud_uname_t* p = &u;
         return encode(xdr_rud_uname_, &p, 4);
     },
     "00000002 636C0000 00000000 3FC00000 00000003",
     [](const std::string& data) {
         return decodeByPointer<rud_uname_t>(xdr_rud_uname_, data, 4, [](const rud_uname_t& u) {
             EXPECT_STREQ(u.clusterName, "cl");
             EXPECT_EQ(u.version, 1.5f);
             EXPECT_EQ(u.level, 3);
         });
     },
     [] { return 8 + 8 + 4 + 4; }},
    {"identity at version 3 has level 0",
     [] {
         char name[] = "cl", t2[] = "";
         rud_uname_t u{name, t2, 1.5f, 3};
         rud_uname_t* p = &u;
         return encode(xdr_rud_uname_, &p, 3);
     },
     "00000002 636C0000 00000000 3FC00000",
     [](const std::string& data) {
         return decodeByPointer<rud_uname_t>(xdr_rud_uname_, data, 3,
                                             [](const rud_uname_t& u) { EXPECT_EQ(u.level, 0); });
     },
     [] { return 8 + 8 + 4; }},
    {"kind entry in its own order",
     [] {
         char t1[] = "one", t2[] = "two", t3[] = "", p1[] = "k", p2[] = "v";
         rud_textpair_t pair{p1, p2};
         rud_kindentry_t entry{3, t1, 7, 8, t2, t3, 1, &pair};
         rud_kindentry_t* p = &entry;
         return encode(xdr_rud_kindentry_, &p);
     },
     "00000003 00000007 00000008 00000003 74776F00 00000003 6F6E6500 00000000 00000001 00000014 00000001 "
     "6B000000 00000001 76000000",
     [](const std::string& data) {
         return decodeByPointer<rud_kindentry_t>(xdr_rud_kindentry_, data, 5, [](const rud_kindentry_t& e) {
             EXPECT_STREQ(e.text1, "one");
             EXPECT_STREQ(e.text2, "two");
             ASSERT_EQ(e.pairCount, 1);
             EXPECT_STREQ(e.pairs[0].text2, "v");
         });
     },
     [] { return 4 * 4 + 3 * 8 + 4 + 4 + 16; }},
    {"entry list of opcode 74",
     [] {
         char a[] = "a", b[] = "b", c[] = "c", k[] = "k";
         rud_textint_t pair{k, 4};
         rud_entrydetail_t detail{c, nullptr, 1, 2, nullptr, 1, &pair};
         rud_entry_t entry{a, b, 5, 6, &detail};
         rud_entry_t* array = &entry;
         int32_t count = 1;
         std::vector<char> buffer(1024);
         XDR xdrs;
         xdrmem_create(&xdrs, buffer.data(), 1024, XDR_ENCODE);
         PacketHeader h = header(5);
         if (!xdr_rud_entryarray_(&xdrs, &array, &count, &h)) return std::string("FAILED");
         return std::string(buffer.data(), xdrs.x_ops->x_getpostn(&xdrs));
     },
     "00000001 00000048 00000001 61000000 00000001 62000000 00000005 00000006 00000001 63000000 00000000 "
     "00000001 00000002 00000000 00000001 00000010 00000001 6B000000 00000004",
     [](const std::string& data) {
         DecodeStream stream(data);
         rud_entry_t* array = nullptr;
         int32_t count = 0;
         PacketHeader h = header(5);
         if (!xdr_rud_entryarray_(&stream.xdrs, &array, &count, &h)) {
             EXPECT_EQ(array, nullptr);
             EXPECT_EQ(count, 0);
             return 0;
         }
         EXPECT_EQ(count, 1);
         EXPECT_STREQ(array[0].detail->text1, "c");
         EXPECT_EQ(array[0].detail->pairs[0].word, 4);
         rud_destroy_entry_array(array, count);
         return 1;
     },
     [] { return 4 + 4 + 8 + 8 + 4 + 4 + 8 + 4 + 4 + 4 + 4 + 4 + 4 + 8 + 4 + 4; }},
    {"consumer",
     [] {
         char name[] = "c", x[] = "x";
         char* list1[] = {x};
         rud_consumer_t consumer{name, 1, list1, 0, nullptr, 0, nullptr, nullptr, 1, 2};
         return encode(xdr_rud_consumer_, &consumer);
     },
     "00000001 63000000 00000001 00000001 78000000 00000000 00000000 00000000 00000001 00000002",
     [](const std::string& data) {
         return decodeInPlace<rud_consumer_t>(xdr_rud_consumer_, data, 5, [](const rud_consumer_t& c) {
             ASSERT_EQ(c.count1, 1);
             EXPECT_STREQ(c.list1[0], "x");
             EXPECT_EQ(c.list2, nullptr);
             EXPECT_STREQ(c.text, "");
         });
     },
     [] { return 8 + 4 + 8 + 4 + 4 + 8 + 4 + 4; }},
    {"pair lists",
     [] {
         char a[] = "a";
         char* texts[] = {a};
         int32_t words[] = {9};
         rud_pairlists_t lists{1, 1, texts, words, 0, nullptr, nullptr};
         return encode(xdr_rud_pairlists_, &lists);
     },
     "00000001 00000001 00000001 61000000 00000009 00000000",
     [](const std::string& data) {
         return decodeInPlace<rud_pairlists_t>(xdr_rud_pairlists_, data, 5, [](const rud_pairlists_t& l) {
             ASSERT_EQ(l.count1, 1);
             EXPECT_EQ(l.words1[0], 9);
             EXPECT_EQ(l.count2, 0);
         });
     },
     [] { return 4 + 4 + 8 + 4 + 4; }},
    {"role list",
     [] {
         char a[] = "a";
         rud_role_t role{{a, nullptr, a}};
         rud_rolelist_t list{1, &role};
         return encode(xdr_rud_rolelist_, &list);
     },
     "00000001 00000018 00000001 61000000 00000000 00000001 61000000",
     [](const std::string& data) {
         return decodeInPlace<rud_rolelist_t>(xdr_rud_rolelist_, data, 5, [](const rud_rolelist_t& l) {
             ASSERT_EQ(l.count, 1);
             EXPECT_STREQ(l.roles[0].texts[1], "");
         });
     },
     [] { return 4 + 4 + 3 * 8; }},
});

TEST(RudQuery, HostInformationRowsTakeTheirValueCountFromTheNames) {
    // 3 names, 2 hosts of 3 values each.
    const std::string row = "00000005 00000001 00000005 00000002 0000000D 00000001 78000000";
    const std::string data = bytes("00000003 00000001 61000000 00000001 62000000 00000001 63000000 00000002 "
                                   "0000002C 00000001 68000000 00000000 " + row +
                                   " 0000002C 00000001 69000000 00000001 " + row);
    EXPECT_EQ(decodeInPlace<rud_hostinfolist_t>(xdr_rud_hostinfolist_, data, 5,
                                                [](const rud_hostinfolist_t& list) {
                                                    ASSERT_EQ(list.attrCount, 3);
                                                    EXPECT_EQ(list.attrNames[3], nullptr);
                                                    ASSERT_EQ(list.hostCount, 2);
                                                    EXPECT_STREQ(list.hosts[1].hostName, "i");
                                                    EXPECT_EQ(list.hosts[1].status, 1);
                                                    EXPECT_EQ(list.hosts[1].values[1].value.i, 2);
                                                    EXPECT_STREQ(list.hosts[1].values[2].value.str, "x");
                                                    EXPECT_EQ(list.hosts[2].hostName, nullptr);
                                                    EXPECT_EQ(list.hosts[2].values, nullptr);
                                                }),
              1);
    for (size_t length = 0; length < data.size(); ++length)
        EXPECT_EQ(decodeInPlace<rud_hostinfolist_t>(xdr_rud_hostinfolist_, data.substr(0, length), 5, {}), 0)
            << length;
    // A row whose length is shorter than its values fails and releases them.
    std::string shortRow = data;
    shortRow[35] = 0x24;
    EXPECT_EQ(decodeInPlace<rud_hostinfolist_t>(xdr_rud_hostinfolist_, shortRow, 5, {}), 0);
}

TEST(RudQuery, OperationTwoAndTwelveReplies) {
    PacketHeader h = header(5);
    {
        DecodeStream stream(bytes("00000000"));
        rud_op2entry_t* entries = nullptr;
        int32_t count = -1;
        ASSERT_EQ(decodeOp2Reply_(&stream.xdrs, &h, &entries, &count), 1);
        EXPECT_EQ(count, 0);
        ASSERT_NE(entries, nullptr) << "one empty entry";
        EXPECT_EQ(entries[0].text1, nullptr);
        freeOp2Entries_(entries, 1);
    }
    {
        // One entry with a member carrying data, and one without.
        const std::string data = bytes(
            "00000001 00000001 65000000 00000000 00000007 00000002 "
            "00000001 6D000000 00000000 00000001 00000001 3FF00000 00000000 00000002 00000003 00000004 "
            "40000000 00000000 00000005 00000006 00000007 00000008 00000009 0000000A "
            "00000000 00000000 00000000 0000000B");
        DecodeStream stream(data);
        rud_op2entry_t* entries = nullptr;
        int32_t count = 0;
        ASSERT_EQ(decodeOp2Reply_(&stream.xdrs, &h, &entries, &count), 1);
        ASSERT_EQ(count, 1);
        ASSERT_EQ(entries[0].memberCount, 2);
        ASSERT_NE(entries[0].members[0].data, nullptr);
        EXPECT_EQ(entries[0].members[0].data->double1, 1.0);
        EXPECT_EQ(entries[0].members[0].data->double2, 2.0);
        EXPECT_EQ(entries[0].members[0].word, 10);
        EXPECT_EQ(entries[0].members[1].data, nullptr);
        EXPECT_EQ(entries[0].members[1].word, 11);
        freeOp2Entries_(entries, count);
        for (size_t length = 0; length < data.size(); ++length) {
            DecodeStream cut(data.substr(0, length));
            EXPECT_EQ(decodeOp2Reply_(&cut.xdrs, &h, &entries, &count), 0) << length;
            EXPECT_EQ(entries, nullptr);
        }
    }
    const struct {
        const char* words;
        int result;
        int32_t count;
        bool array;
    } op12[] = {
        {"00000000", 1, 0, false},
        {"00000001 00000001 61000000 00000000 00000001 00000002 00000003 00000000 00000004", 1, 1, true},
        {"00000001 00000001 61000000 00000000 00000001", 0, -1, false},
        {"7FFFFFFF 00000000 00000000", 0, -1, false},
    };
    for (const auto& c : op12) {
        DecodeStream stream(bytes(c.words));
        rud_op12entry_t* entries = nullptr;
        int32_t count = 7;
        EXPECT_EQ(decodeOp12Reply_(&stream.xdrs, &h, &entries, &count), c.result) << c.words;
        EXPECT_EQ(count, c.count) << c.words;
        EXPECT_EQ(entries != nullptr, c.array) << c.words;
        if (entries) {
            EXPECT_EQ(entries[0].word4, 4);
        }
        freeOp12Entries_(entries, count);
    }
}

TEST(RudQuery, LengthsThatContradictFail) {
    const struct {
        const char* what;
        std::function<int(const std::string&)> decode;
        const char* words;
    } cases[] = {
        {"second length larger", [](const std::string& d) { return decodeInPlace<rud_bytes_t>(xdr_rud_bytes_, d, 5, {}); },
         "00000004 00000005 41424344 45000000"},
        {"bytes length beyond the message",
         [](const std::string& d) { return decodeInPlace<rud_bytes_t>(xdr_rud_bytes_, d, 5, {}); },
         "7FFFFFFF 7FFFFFFF 00000000"},
        {"named bytes of length 0",
         [](const std::string& d) { return decodeInPlace<rud_namedbytes_t>(xdr_rud_namedbytes_, d, 5, {}); },
         "00000001 6E000000 00000000"},
        {"key count beyond the message",
         [](const std::string& d) { return decodeInPlace<rud_keyvalues_t>(xdr_rud_keyvalues_, d, 5, {}); },
         "7FFFFFFF 00000000 00000000"},
        {"a key without its value",
         [](const std::string& d) { return decodeInPlace<rud_keyvalues_t>(xdr_rud_keyvalues_, d, 5, {}); },
         "00000002 00000001 6B000000 00000001 76000000 00000001 6B000000"},
        {"host names beyond the message",
         [](const std::string& d) { return decodeInPlace<rud_hostquery_t>(xdr_rud_hostquery_, d, 5, {}); },
         "00000000 7FFFFFFF 00000000 00000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.decode(bytes(c.words)), 0) << c.what;

    // The separate-texts pair releases both on a failed decode.
    DecodeStream stream(bytes("00000001 61000000 00000005 62"));
    char* first = nullptr;
    char* second = nullptr;
    EXPECT_EQ(xdr_rud_textpair2_(&stream.xdrs, &first, &second), 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
}

TEST(RudQuery, ReleaseFunctionsTakeEverythingAndNone) {
    rud_text5list_t list{};
    list.count = 2;
    list.entries = static_cast<rud_text5_t*>(calloc(2, sizeof(rud_text5_t)));
    list.entries[0].texts[0] = dup("a");
    list.entries[1].texts[4] = dup("b");
    rud_destroy_text5list(&list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.entries, nullptr);
    rud_destroy_text5list(nullptr);

    auto* entry = static_cast<rud_kindentry_t*>(calloc(1, sizeof(rud_kindentry_t)));
    entry->kind = 4;
    entry->word1 = 3;
    entry->text1 = dup("x");
    rud_destroy_kindentry(entry);
    EXPECT_EQ(entry->kind, 1);
    EXPECT_EQ(entry->word1, 0);
    EXPECT_EQ(entry->text1, nullptr);
    free(entry);

    auto** roles = static_cast<rud_role_t**>(calloc(2, sizeof(rud_role_t*)));
    roles[0] = static_cast<rud_role_t*>(calloc(1, sizeof(rud_role_t)));
    roles[0]->texts[2] = dup("r");
    rud_destroy_role_array(roles, 2);
}

TEST(RudQuery, HashTableWriterSendsEveryInnerEntry) {
    HashTab* outer = hashTabCreate_(11);
    HashTab* inner = hashTabCreate_(11);
    hashTabInsert_(inner, "k", reinterpret_cast<void*>(intptr_t{0}));
    hashTabInsert_(outer, "cat", inner);
    std::vector<char> buffer(256);
    XDR xdrs;
    xdrmem_create(&xdrs, buffer.data(), 256, XDR_ENCODE);
    PacketHeader h = header(5);
    ASSERT_EQ(xdr_rud_hashtable_(&xdrs, outer, &h), 1);
    EXPECT_EQ(words(std::string(buffer.data(), xdrs.x_ops->x_getpostn(&xdrs))),
              "00000001 00000003 63617400 00000001 00000001 6B000000 00000000");
    hashTabFreeKeys_(inner);
    hashTabFreeKeys_(outer);
}

}  // namespace
}  // namespace rud_test
