// Registration, allocation and container records: golden words, version
// gates, empty lists and the event decoders.
#include "ank/install/hux/rud/tests/RudGolden.h"
#include "ank/install/hux/rud/rud_records.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rud_test {
namespace {

// Builders of the golden records (the caller releases what they return).
rud_startreq_t* startRequest() {
    auto* req = static_cast<rud_startreq_t*>(calloc(1, sizeof(rud_startreq_t)));
    req->allocId = strdup("a1");
    req->hostName = strdup("h");
    req->containerName = strdup("c");
    req->spec = rud_create_containerSpec();
    req->spec->command = strdup("x");
    req->flags = 1;
    req->dataLength = 5;
    req->data = static_cast<char*>(malloc(5));
    memcpy(req->data, "ABCDE", 5);
    req->trailing = 9;
    return req;
}

std::string limits() {
    std::string out = " 00000008";
    for (int i = 0; i < 8; ++i) out += " 00000014 FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF";
    return out;
}

// Specification with command "x": 8 words before the limits, 8 limits of 20.
const std::string kSpecWords =
    "000000C8 00000001 78000000 00000000 00000000 00000000 00000000 00000000 00000000" + limits();
const std::string kStartWords = "00000002 61310000 00000001 68000000 00000001 63000000 " + kSpecWords +
                                " 00000001 00000000 00000005 41424344 45000000";

std::function<int(const std::string&)> decodeStart(int version, bool trailing) {
    return [=](const std::string& data) {
        return decodeByPointer<rud_startreq_t>(xdr_rud_startreq_, data, version, [=](const rud_startreq_t& r) {
            EXPECT_STREQ(r.allocId, "a1");
            EXPECT_STREQ(r.spec->command, "x");
            EXPECT_STREQ(r.text, "");
            ASSERT_EQ(r.dataLength, 5);
            EXPECT_EQ(std::string(r.data, 5), "ABCDE");
            EXPECT_EQ(r.trailing, trailing ? 9 : 0);
        });
    };
}

rud_containerinfo_t containerInfo() {
    rud_containerinfo_t info{};
    info.containerId = strdup("c1");
    info.state = 4;
    info.long1 = -2;
    info.long2 = 3;
    info.spec = rud_create_containerSpec();
    info.exitReason = 17;
    rud_init_procinfo(&info.procInfo);
    info.procInfo.wordCount = 1;
    info.procInfo.wordList = static_cast<int32_t*>(calloc(1, sizeof(int32_t)));
    info.procInfo.wordList[0] = 77;
    rud_init_usage(&info.usage);
    return info;
}

std::string usageWords() {
    std::string out = " 0000009C";
    for (int i = 0; i < RUD_USAGE_COUNT; ++i) out += " BFF00000 00000000";
    return out;
}

const GoldenRows rudRecordsTestKRows({
    {"reclaim list of count 0",
     [] {
         rud_reclaimlist_t list{};
         return encode(xdr_rud_reclaimlist_, &list);
     },
     "00000000",
     [](const std::string& data) {
         return decodeInPlace<rud_reclaimlist_t>(xdr_rud_reclaimlist_, data, 5, [](const rud_reclaimlist_t& l) {
             EXPECT_EQ(l.count, 0);
             EXPECT_EQ(l.entries, nullptr);
             EXPECT_EQ(l.words, nullptr);
         });
     },
     [] {
         rud_reclaimlist_t list{};
         return rudSizeReclaimList_(&list);
     }},
    {"reclaim list of one entry",
     [] {
         char id[] = "a", consumer[] = "/c", host[] = "h";
         rud_hostslots_t slots{host, 2};
         rud_reclaimentry_t entry{id, consumer, 1, &slots, 7};
         int32_t word = 5;
         rud_reclaimlist_t list{1, &entry, &word};
         return encode(xdr_rud_reclaimlist_, &list);
     },
     "00000001 00000001 61000000 00000002 2F630000 00000007 00000001 00000001 68000000 00000002 00000005",
     [](const std::string& data) {
         return decodeInPlace<rud_reclaimlist_t>(xdr_rud_reclaimlist_, data, 5, [](const rud_reclaimlist_t& l) {
             ASSERT_EQ(l.count, 1);
             EXPECT_EQ(l.entries[0].flag, 7);
             ASSERT_EQ(l.entries[0].hostCount, 1);
             EXPECT_STREQ(l.entries[0].hosts[0].hostName, "h");
             EXPECT_EQ(l.words[0], 5);
         });
     },
     [] {
         char id[] = "a", consumer[] = "/c", host[] = "h";
         rud_hostslots_t slots{host, 2};
         rud_reclaimentry_t entry{id, consumer, 1, &slots, 7};
         int32_t word = 5;
         rud_reclaimlist_t list{1, &entry, &word};
         return rudSizeReclaimList_(&list);
     }},
    {"start request at version 5 carries the trailing word",
     [] {
         rud_startreq_t* req = startRequest();
         const std::string out = encode(xdr_rud_startreq_, &req, 5);
         rud_free_startreq(req);
         return out;
     },
     kStartWords + " 00000009", decodeStart(5, true),
     [] {
         rud_startreq_t* req = startRequest();
         const int size = rudSizeStartReq_(req);
         rud_free_startreq(req);
         return size;
     }},
    {"start request at version 4 has none",
     [] {
         rud_startreq_t* req = startRequest();
         const std::string out = encode(xdr_rud_startreq_, &req, 4);
         rud_free_startreq(req);
         return out;
     },
     kStartWords, decodeStart(4, false),
     [] {
         rud_startreq_t* req = startRequest();
         const int size = rudSizeStartReq_(req);
         rud_free_startreq(req);
         return size;
     }},
    {"container information with long 1 of -2",
     [] {
         rud_containerinfo_t info = containerInfo();
         const std::string out = encode(xdr_rud_containerinfo_, &info);
         rud_destroy_containerinfo(&info);
         return out;
     },
     "00000002 63310000 00000004 00000000 00000000 00000000 FFFFFFFE FFFFFFFF 00000003 00000000 00000000 " +
         std::string("000000C4 00000000 00000000 00000000 00000000 00000000 00000000 00000000") + limits() +
         " 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000000 00000011"
         " 00000028 FFFFFFFF FFFFFFFF FFFFFFFF FFFFFFFF 00000000 00000000 00000001 00000008 0000004D" +
         usageWords() + " 00000000",
     [](const std::string& data) {
         return decodeInPlace<rud_containerinfo_t>(
             xdr_rud_containerinfo_, data, 5, [](const rud_containerinfo_t& info) {
                 EXPECT_EQ(info.long1, -2);
                 EXPECT_EQ(info.long2, 3);
                 EXPECT_EQ(info.exitReason, 17);
                 EXPECT_EQ(info.procInfo.words[0], -1);
                 ASSERT_EQ(info.procInfo.wordCount, 1);
                 EXPECT_EQ(info.procInfo.wordList[0], 77);
                 EXPECT_EQ(info.usage.values[18], -1.0);
                 EXPECT_STREQ(info.text6, "");
             });
     },
     [] {
         rud_containerinfo_t info = containerInfo();
         const int size = rudSizeContainerInfo_(&info);
         rud_destroy_containerinfo(&info);
         return size;
     }},
    {"registration",
     [] {
         char name[] = "cli", description[] = "";
         rud_clientreg_t reg{name, description, nullptr, 2, 60};
         return encode(xdr_rud_clientreg_, &reg);
     },
     "00000003 636C6900 00000000 00000002 0000003C",
     [](const std::string& data) {
         return decodeInPlace<rud_clientreg_t>(xdr_rud_clientreg_, data, 5, [](const rud_clientreg_t& r) {
             EXPECT_STREQ(r.name, "cli");
             EXPECT_EQ(r.timeToLive, 60);
         });
     },
     [] {
         char name[] = "cli", description[] = "";
         rud_clientreg_t reg{name, description, nullptr, 2, 60};
         return rudSizeClientReg_(&reg);
     }},
    {"release request",
     [] {
         char id[] = "a", host[] = "h";
         rud_hostslots_t slots{host, 1};
         rud_releasereq_t req{id, 1, &slots, 3};
         return encode(xdr_rud_releasereq_, &req);
     },
     "00000001 61000000 00000001 00000003 00000010 00000001 68000000 00000001",
     [](const std::string& data) {
         return decodeInPlace<rud_releasereq_t>(xdr_rud_releasereq_, data, 5, [](const rud_releasereq_t& r) {
             ASSERT_EQ(r.hostCount, 1);
             EXPECT_EQ(r.flag, 3);
             EXPECT_EQ(r.hosts[0].slots, 1);
         });
     },
     [] {
         char id[] = "a", host[] = "h";
         rud_hostslots_t slots{host, 1};
         rud_releasereq_t req{id, 1, &slots, 3};
         return rudSizeReleaseReq_(&req);
     }},
    {"allocation information",
     [] {
         char id[] = "a", consumer[] = "c", host[] = "h", t[] = "t";
         rud_allocreq_t request{nullptr, consumer, nullptr, nullptr, 1, 2, 0, 0};
         rud_hostslots_t slots{host, 2};
         rud_attrlist_t attrs{};
         char* texts[] = {t};
         rud_allocinfo_t info{id, &request, 1, &slots, &attrs, 1, texts, nullptr, nullptr};
         rud_allocinfolist_t list{1, &info};
         return encode(xdr_rud_allocinfolist_, &list);
     },
     "00000001 00000064 00000001 61000000 00000000 00000000 00000028 00000000 00000001 63000000 00000000 "
     "00000000 00000001 00000002 00000000 00000000 00000001 00000010 00000001 68000000 00000002 00000008 "
     "00000000 00000001 00000001 74000000",
     [](const std::string& data) {
         return decodeInPlace<rud_allocinfolist_t>(xdr_rud_allocinfolist_, data, 5, [](const rud_allocinfolist_t& l) {
             ASSERT_EQ(l.count, 1);
             const rud_allocinfo_t& info = l.allocs[0];
             EXPECT_STREQ(info.request->consumer, "c");
             EXPECT_STREQ(info.request->clientName, "");
             EXPECT_EQ(info.request->maxSlots, 2);
             ASSERT_EQ(info.hostCount, 1);
             EXPECT_EQ(info.hostAttrs[0].count, 0);
             ASSERT_EQ(info.textCount, 1);
             EXPECT_STREQ(info.texts[0], "t");
         });
     },
     [] { return 4 + 4 + 3 * 8 + 4 + 8 * 4 + 4 * 4 + 4 + 4 + 12 + 4 + 4 + 4 + 8; }},
});

TEST(RudRecords, AllocationReplyWithoutHostsKeepsItsTexts) {
    DecodeStream stream(bytes("00000002 61310000 00000001 63000000 00000000 00000003 636C6900"));
    PacketHeader h = header(5);
    h.opCode = 27;
    int type = 0;
    auto* reply = static_cast<rud_allocreply_t*>(decodeEvent_(&stream.xdrs, &h, &type));
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(type, RUD_EVENT_ALLOCREPLY);
    EXPECT_STREQ(reply->allocId, "a1");
    EXPECT_STREQ(reply->consumer, "c");
    EXPECT_STREQ(reply->clientName, "cli");
    EXPECT_EQ(reply->hostCount, 0);
    EXPECT_EQ(reply->hosts, nullptr);
    EXPECT_EQ(reply->hostAttrs, nullptr);
    freeEvent_(type, reply);
}

TEST(RudRecords, EventsAreDecodedByTheirOpcode) {
    const struct {
        int opCode;
        int type;
        const char* words;
    } cases[] = {
        {27, RUD_EVENT_ALLOCREPLY,
         "00000001 61000000 00000001 63000000 00000001 00000010 00000001 68000000 00000004 0000001C 00000001 "
         "00000014 00000001 6E000000 00000005 00000007 00000000"},
        {26, RUD_EVENT_RECLAIM, "00000001 00000001 61000000 00000000 00000000 00000000 00000000 0000001E"},
        {51, RUD_EVENT_CONTAINER, "00000002 63310000 00000004 00000001 61000000 00000000 00000001 00000011"},
        {52, RUD_EVENT_HOST, "00000001 68000000 00000002 00000001 61000000 00000000 00000000 00000003"},
        {53, 0, "00000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opCode);
        const std::string data = bytes(c.words);
        DecodeStream stream(data);
        PacketHeader h = header(5);
        h.opCode = c.opCode;
        int type = -1;
        void* record = decodeEvent_(&stream.xdrs, &h, &type);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(record != nullptr, c.type != 0);
        switch (type) {
            case RUD_EVENT_ALLOCREPLY: {
                auto* reply = static_cast<rud_allocreply_t*>(record);
                ASSERT_EQ(reply->hostCount, 1);
                EXPECT_EQ(reply->hosts[0].slots, 4);
                ASSERT_EQ(reply->hostAttrs[0].count, 1);
                EXPECT_EQ(reply->hostAttrs[0].attrs[0].value.value.i, 7);
                break;
            }
            case RUD_EVENT_RECLAIM:
                EXPECT_EQ(static_cast<rud_allocreclaim*>(record)->timeout, 30);
                break;
            case RUD_EVENT_CONTAINER: {
                auto* change = static_cast<rud_containerstatechg_t*>(record);
                EXPECT_EQ(change->state, 4);
                EXPECT_STREQ(rud_strcontainerstate(change->state), "FINISH");
                EXPECT_STREQ(rud_strexitreason(change->exitReason), "Execution command does not exist");
                break;
            }
            case RUD_EVENT_HOST:
                EXPECT_STREQ(rud_strhoststatus(static_cast<rud_hoststatechange_t*>(record)->state), "CLOSED");
                break;
        }
        freeEvent_(type, record);
        // Every cut of the event fails and hands back nothing.
        for (size_t length = 0; c.type && length < data.size(); ++length) {
            DecodeStream cut(data.substr(0, length));
            int cutType = 0;
            EXPECT_EQ(decodeEvent_(&cut.xdrs, &h, &cutType), nullptr) << length;
        }
    }
}

TEST(RudRecords, ReleaseRequestCutInItsHostsReleasesOnlyTheDecodedOnes) {
    // Two hosts announced, the second one's text cut short.
    DecodeStream stream(bytes("00000001 61000000 00000002 00000000 00000010 00000001 68000000 00000001 "
                              "00000010 00000005 68"));
    rud_releasereq_t req{};
    PacketHeader h = header(5);
    EXPECT_EQ(xdr_rud_releasereq_(&stream.xdrs, &req, &h), 0);
    EXPECT_TRUE(isZero(req));
}

TEST(RudRecords, ProcessInformationCopiesAreFresh) {
    rud_procinfo_t source;
    rud_init_procinfo(&source);
    EXPECT_EQ(source.words[3], -1);
    source.lastWord = 4;
    source.entryCount = 2;
    source.entries = static_cast<rud_procentry_t*>(calloc(2, sizeof(rud_procentry_t)));
    source.entries[1].words[2] = 8;
    rud_procinfo_t target;
    rud_init_procinfo(&target);
    target.wordCount = 1;
    target.wordList = static_cast<int32_t*>(calloc(1, sizeof(int32_t)));
    ASSERT_EQ(rud_copy_procinfo(&target, &source), 0);
    EXPECT_NE(target.entries, source.entries);
    EXPECT_EQ(target.entries[1].words[2], 8);
    EXPECT_EQ(target.lastWord, 4);
    EXPECT_EQ(target.wordCount, 0);
    EXPECT_EQ(target.wordList, nullptr);
    free(source.entries);
    free(target.entries);

    rud_usage_t usage;
    rud_init_usage(&usage);
    for (double value : usage.values) EXPECT_EQ(value, -1.0);
}

}  // namespace
}  // namespace rud_test
