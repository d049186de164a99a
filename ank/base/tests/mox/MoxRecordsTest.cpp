// The load-information record coders on memory streams: version gates and
// their defaults, the host record's packed words, sections from newer peers,
// round trips, and peer counts that must not reach memory outside a table.
#include "ank/base/tests/WireBytes.h"
#include "ank/base/accounts/identity.h"
#include "ank/base/mox/mox_records.h"
#include "ank/base/support/qrt_env.h"
#include "ank/base/support/qrt_log.h"
#include "ank/base/qs/qs_cluster.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using ankbase_test::WireBytes;

namespace {

// A header with nothing but the version set, which is the field the coders' version gates depend
// on in these tests.
QrtHeader peer(int version) {
    QrtHeader header{};
    header.version = static_cast<uint8_t>(version);
    return header;
}

// The shape shared by the record coders. One function encodes, decodes and frees; the operation
// stored in the stream decides which.
template <typename R>
using Coder = int (*)(XDR*, R*, QrtHeader*);

template <typename R>
std::vector<char> encode(Coder<R> coder, R& record, int version) {
    // One megabyte is ample for the records used here; the buffer is cut to the written length
    // below.
    std::vector<char> buffer(1 << 20);
    XDR xdrs;
    xdrmem_create(&xdrs, buffer.data(), static_cast<uint32_t>(buffer.size()), XDR_ENCODE);
    QrtHeader header = peer(version);
    EXPECT_EQ(coder(&xdrs, &record, &header), 1);
    // Trimmed to what was written, so callers can compare sizes, cut the bytes at a chosen place
    // or decode exactly one record.
    buffer.resize(xdrs.x_ops->x_getpostn(&xdrs));
    return buffer;
}

// Takes the bytes by value because the stream wants a pointer it may write through. The copy is
// gone on return, so a decoded record has to own what it holds.
template <typename R>
int decode(Coder<R> coder, std::vector<char> bytes, R& record, int version) {
    XDR xdrs;
    xdrmem_create(&xdrs, bytes.data(), static_cast<uint32_t>(bytes.size()), XDR_DECODE);
    QrtHeader header = peer(version);
    return coder(&xdrs, &record, &header);
}

// Freeing reads and writes no stream bytes, hence the null buffer of size 0. The header is null
// too, so a coder passed here has to manage without a version in this direction.
template <typename R>
void release(Coder<R> coder, R& record) {
    XDR xdrs;
    xdrmem_create(&xdrs, nullptr, 0, XDR_FREE);
    coder(&xdrs, &record, nullptr);
}

// Reads one encoded word at a byte offset. The copy avoids an unaligned access, and ntohl turns
// the stream's big-endian order into the host's: bytes 0, 0, 0, 20 give 20.
uint32_t wordAt(const std::vector<char>& bytes, size_t offset) {
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + offset, 4);
    return ntohl(word);
}

// Brings xdr_shortHInfo to the Coder shape. Its extra argument is the number of floats per host,
// here zero, so the host's floats pointer may stay null.
int hostCoder(XDR* xdrs, shortHInfo* host, QrtHeader* header) {
    int32_t noFloats = 0;
    return xdr_shortHInfo(xdrs, host, header, &noFloats);
}

// The smallest host record the tests encode. A text of "-" stands for no optional text.
shortHInfo plainHost(const char* text) {
    shortHInfo host{};
    std::strcpy(host.hostName, "h1");
    std::strcpy(host.optText, text);
    return host;
}

}  // namespace

// The table's type limit is 25 at version 5 and 128 at 17 and 19. The model limit is 30 at version
// 5, 128 at 13 and 17, and 1026 at 18 and 19. A value above its limit, or below zero, travels as
// the limit: at version 17, type -4 becomes 128 and model 2000 becomes 128.
TEST(MoxRecords, HostRecordClipsTypeAndModelByThePeersVersion) {
    struct Case {
        int version;
        int32_t type, model;
        uint32_t wantType, wantModel;
    } cases[] = {
        {5, 200, 3, 25, 3},   {19, 200, 3, 128, 3},  {5, 3, -1, 3, 30},   {13, 3, -1, 3, 128},
        {19, 3, -1, 3, 1026}, {17, -4, 2000, 128, 128}, {18, 7, 2000, 7, 1026},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version) + " type " + std::to_string(c.type) + " model " +
                     std::to_string(c.model));
        shortHInfo host = plainHost("-");
        host.typeIndex = c.type;
        host.modelIndex = c.model;
        host.carried[0] = 0x12345;  // word B keeps 16 bits of each
        host.carried[1] = 9;
        const std::vector<char> bytes = encode<shortHInfo>(hostCoder, host, c.version);
        // The name takes 8 bytes, a length word and "h1" padded to four, so the packed words start
        // at offsets 8 and 12.
        const uint32_t wordA = wordAt(bytes, 8);  // after the name "h1"
        // The type sits in bits 16 to 30 and the model in the low 16. The top bit is masked out
        // because it marks the optional text.
        EXPECT_EQ((wordA >> 16) & 0x7fff, c.wantType);
        EXPECT_EQ(wordA & 0xffff, c.wantModel);
        // carried[1] fills the high half and carried[0] the low one, where 0x12345 is cut to
        // 0x2345.
        EXPECT_EQ(wordAt(bytes, 12), (9u << 16) | 0x2345u);
        shortHInfo back{};
        ASSERT_EQ(decode<shortHInfo>(hostCoder, bytes, back, c.version), 1);
        // The decoder sees the clipped values; the sender's originals cannot be recovered.
        EXPECT_EQ(back.typeIndex, static_cast<int32_t>(c.wantType));
        EXPECT_EQ(back.modelIndex, static_cast<int32_t>(c.wantModel));
        EXPECT_EQ(back.carried[0], 0x2345);
        EXPECT_EQ(back.carried[1], 9);
        release<shortHInfo>(hostCoder, back);
    }
}

// The top bit of the first packed word tells the decoder whether a text follows, so a host without
// one costs no extra bytes.
TEST(MoxRecords, OptionalTextTravelsOnlyWhenPresent) {
    shortHInfo without = plainHost("-");
    shortHInfo with = plainHost("gpu");
    const std::vector<char> bare = encode<shortHInfo>(hostCoder, without, 19);
    const std::vector<char> full = encode<shortHInfo>(hostCoder, with, 19);
    EXPECT_EQ(wordAt(bare, 8) & 0x80000000u, 0u);
    EXPECT_NE(wordAt(full, 8) & 0x80000000u, 0u);
    EXPECT_EQ(full.size(), bare.size() + 8);  // "gpu": length word and one padded word
    shortHInfo back{};
    // The decode has to overwrite an old text with "-" when the record carries none, otherwise a
    // reused record would keep the previous host's text.
    std::strcpy(back.optText, "stale");
    ASSERT_EQ(decode<shortHInfo>(hostCoder, bare, back, 19), 1);
    EXPECT_STREQ(back.optText, "-");
    ASSERT_EQ(decode<shortHInfo>(hostCoder, full, back, 19), 1);
    EXPECT_STREQ(back.optText, "gpu");
    release<shortHInfo>(hostCoder, back);
}

namespace {

// A one-host reply as a peer of the given version sends it.
std::vector<char> oldPeerReply(int version) {
    WireBytes w;
    w.i(1).i(1);                                           // hosts, floats per host
    w.i(1).i(1).i(1).s("r0").s("LINUX").s("M1").f(2.0f);  // configuration section
    // begin and end wrap the host in a section with its own length. The first packed word is 0,
    // for type 0, model 0 and no optional text; the second carries 7 and 3.
    w.begin().s("h1").u(0).u((7u << 16) | 3u).i(1).f(0.5f).i(0).i(1).i(2).i(3).i(4);
    // Still inside the section: the bitmap's word count and its one word come from version 4 on.
    if (version >= 4) w.i(1).u(1).i(9);
    w.end();
    // The fields from here on stand after the host's section, in rising order of version. They
    // have no tags, so the reader must test its gates in the same order; a peer of version 13 ends
    // after 70000.
    if (version >= 7) w.i(70000);
    if (version >= 14) w.u(4);
    if (version >= 15) w.i(5).i(7);
    if (version >= 16) w.s("10.1.2.3");
    if (version >= 18) w.i(11).i(12).i(13);
    return w.bytes;
}

}  // namespace

// The three versions lie on different sides of the gates at 14, 15, 16 and 18. Fields the peer did
// not send must come out as fixed defaults, or as a value derived from a field it did send.
TEST(MoxRecords, HostReplyFromOlderPeersTakesTheDefaults) {
    struct Case {
        int version;
        // The second bitmap starts at version 14; for an older peer it is still there, with its
        // word set to 0.
        uint32_t bitmap2;
        int32_t pair[2];
        const char* address;  // "" cleared
        // Below version 18 the middle value follows pair[1]: the default 1 at version 13 and the
        // sent 7 at version 17. The outer two become -1.
        int32_t v18[3];
    } cases[] = {
        {13, 0, {2, 1}, "", {-1, 1, -1}},
        {17, 4, {5, 7}, "10.1.2.3", {-1, 7, -1}},
        {19, 4, {5, 7}, "10.1.2.3", {11, 12, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("version " + std::to_string(c.version));
        std::unique_ptr<hostInfoReply> reply(new hostInfoReply());
        ASSERT_EQ(decode<hostInfoReply>(xdr_hostInfoReply_, oldPeerReply(c.version), *reply, c.version), 1);
        // The checks below use hosts[0], so the test has to stop here if no host was decoded.
        ASSERT_EQ(reply->nHosts, 1);
        const shortHInfo& host = reply->hosts[0];
        EXPECT_STREQ(host.hostName, "h1");
        EXPECT_FLOAT_EQ(host.floats[0], 0.5f);
        EXPECT_EQ(host.secondFull, 70000);
        ASSERT_EQ(host.nBitmap, 1);
        EXPECT_EQ(host.bitmap2[0], c.bitmap2);
        EXPECT_EQ(host.pair[0], c.pair[0]);
        EXPECT_EQ(host.pair[1], c.pair[1]);
        char text[64] = "";
        // With no expected address the text stays "", and the comparison after the branches serves
        // both cases.
        if (*c.address) {
            ASSERT_EQ(host.address.ss_family, AF_INET);
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&host.address)->sin_addr, text, sizeof(text));
        } else {
            EXPECT_EQ(host.address.ss_family, 0);
        }
        EXPECT_STREQ(text, c.address);
        EXPECT_EQ(std::vector<int32_t>(host.v18, host.v18 + 3), std::vector<int32_t>(c.v18, c.v18 + 3));
        release<hostInfoReply>(xdr_hostInfoReply_, *reply);
    }
}

TEST(MoxRecords, HostReplyRoundTripsTheAddressAndFloats) {
    std::unique_ptr<hostInfoReply> reply(new hostInfoReply());
    reply->nHosts = 1;
    reply->nFloats = 2;
    float floats[2] = {1.5f, -3.0f};
    // Both bitmaps share the one count in nBitmap, so they need the same number of words.
    uint32_t bitmap[1] = {6};
    uint32_t bitmap2[1] = {1};
    shortHInfo host = plainHost("-");
    host.floats = floats;
    host.nBitmap = 1;
    host.bitmap = bitmap;
    host.bitmap2 = bitmap2;
    auto* address = reinterpret_cast<sockaddr_in*>(&host.address);
    address->sin_family = AF_INET;
    inet_pton(AF_INET, "192.168.7.9", &address->sin_addr);
    // The host and its arrays live on the stack. This reply is encoded but never released;
    // releasing it would pass stack memory to free.
    reply->hosts = &host;
    const std::vector<char> bytes = encode<hostInfoReply>(xdr_hostInfoReply_, *reply, 19);
    std::unique_ptr<hostInfoReply> back(new hostInfoReply());
    ASSERT_EQ(decode<hostInfoReply>(xdr_hostInfoReply_, bytes, *back, 19), 1);
    ASSERT_EQ(back->nHosts, 1);
    EXPECT_FLOAT_EQ(back->hosts[0].floats[1], -3.0f);
    EXPECT_EQ(back->hosts[0].bitmap[0], 6u);
    EXPECT_EQ(back->hosts[0].bitmap2[0], 1u);
    // Compared as raw network-order words, so no conversion to text is involved.
    EXPECT_EQ(reinterpret_cast<sockaddr_in*>(&back->hosts[0].address)->sin_addr.s_addr, address->sin_addr.s_addr);
    release<hostInfoReply>(xdr_hostInfoReply_, *back);
}

namespace {

// Fits xdr_nameValue_ to the callback shape of xdr_lenPrefixed_, whose last argument is not needed
// here.
int nameValueSection(XDR* xdrs, void* item, QrtHeader* header, void*) {
    return xdr_nameValue_(xdrs, static_cast<nameValue*>(item), header);
}

}  // namespace

// The two integers after the value play the part of fields a later version added. The decoder has
// to move to the end of the section by its length; if it stopped after the fields it knows, the
// next read would give 0x11111111 and not 77.
TEST(MoxRecords, SectionFromNewerPeerSkipsItsExtraItems) {
    WireBytes w;
    w.begin().s("slots").i(42).i(0x11111111).i(0x22222222).end().i(77);
    XDR xdrs;
    xdrmem_create(&xdrs, w.bytes.data(), static_cast<uint32_t>(w.bytes.size()), XDR_DECODE);
    QrtHeader header = peer(19);
    nameValue item{};
    ASSERT_EQ(xdr_lenPrefixed_(&xdrs, &item, &header, nameValueSection, nullptr), 1);
    EXPECT_STREQ(item.name, "slots");
    EXPECT_EQ(item.value, 42);
    int32_t next = 0;
    ASSERT_EQ(xdr_int(&xdrs, &next), 1);
    EXPECT_EQ(next, 77);

    // Encoding writes a length that counts itself: name (8) + value (4) + 4.
    std::vector<char> buffer(64);
    // The stream is set up anew for the opposite direction, which drops its old buffer and
    // position.
    xdrmem_create(&xdrs, buffer.data(), static_cast<uint32_t>(buffer.size()), XDR_ENCODE);
    ASSERT_EQ(xdr_lenPrefixed_(&xdrs, &item, &header, nameValueSection, nullptr), 1);
    // The 20 bytes are 4 for the length itself, 12 for "slots" (a length word and five letters
    // padded to eight) and 4 for the value.
    EXPECT_EQ(wordAt(buffer, 0), 20u);
}

TEST(MoxRecords, ConfEntryListFromVersion18Only) {
    for (int version : {17, 18}) {
        SCOPED_TRACE(version);
        WireBytes w;
        // The integer ahead of the value is 3 for "abc" and 0 for the entry further down that has
        // no value string.
        w.s("KEY").i(3).s("abc");
        if (version >= 18) w.i(2).s("a").s("b");
        confEntry entry{};
        ASSERT_EQ(decode<confEntry>(xdr_confEntry_, w.bytes, entry, version), 1);
        EXPECT_STREQ(entry.name, "KEY");
        ASSERT_NE(entry.value, nullptr);
        EXPECT_STREQ(entry.value, "abc");
        if (version == 17) {
            // A count of -1 means that the peer sent no list at all, which differs from an empty
            // list with count 0.
            EXPECT_EQ(entry.count, -1);
            EXPECT_EQ(entry.values, nullptr);
        } else {
            // The check has to stop the test, as values[1] is read next.
            ASSERT_EQ(entry.count, 2);
            EXPECT_STREQ(entry.values[1], "b");
        }
        release<confEntry>(xdr_confEntry_, entry);
    }
    // An entry without a value carries none.
    WireBytes w;
    // The first 0 says that no value string follows and the second is the empty list's count.
    w.s("EMPTY").i(0).i(0);
    confEntry entry{};
    ASSERT_EQ(decode<confEntry>(xdr_confEntry_, w.bytes, entry, 19), 1);
    EXPECT_EQ(entry.value, nullptr);
    EXPECT_EQ(entry.count, 0);
}

// The name joins the record at version 9. For version 8 the decoder has to look it up from the
// uid, while a name that was sent is taken as it is.
TEST(MoxRecords, UserIdNameFromOlderPeersIsTheUidsName) {
    // The account running the test is used because its uid and name can be had on the host at
    // hand.
    const struct passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    WireBytes old;
    old.i(5).u(6).i(static_cast<int32_t>(getuid()));
    userId record{};
    // Accounts of this host are named by uid when "." is a user domain.
    char* savedDomains = qrtParams[QRT_USER_DOMAIN_].paramValue;
    qrtParams[QRT_USER_DOMAIN_].paramValue = const_cast<char*>(".");
    const int decoded = decode<userId>(xdr_userId_, old.bytes, record, 8);
    // Put back before the result is asserted, because a failing assertion leaves the test at once
    // and would keep "." set for the tests that follow.
    qrtParams[QRT_USER_DOMAIN_].paramValue = savedDomains;
    ASSERT_EQ(decoded, 1);
    EXPECT_EQ(record.second, 5);
    EXPECT_EQ(record.third, 6u);
    EXPECT_STREQ(record.userName, me->pw_name);
    WireBytes current = old;
    // Added to the same uid, so the sent name must win over the one a lookup would give.
    current.s("named");
    ASSERT_EQ(decode<userId>(xdr_userId_, current.bytes, record, 9), 1);
    EXPECT_STREQ(record.userName, "named");
}

namespace {

// The counts 3, 2 and 1 all differ, so a coder that mixed them up would show. They must match the
// names filled in, and modelFactors runs parallel to modelNames.
void fillSection(configSection& section) {
    section.nResources = 3;
    section.nTypes = 2;
    section.nModels = 1;
    std::strcpy(section.resourceNames[0], "r0");
    std::strcpy(section.resourceNames[1], "r1");
    std::strcpy(section.resourceNames[2], "r2");
    std::strcpy(section.typeNames[0], "T0");
    std::strcpy(section.typeNames[1], "T1");
    std::strcpy(section.modelNames[0], "M0");
    section.modelFactors[0] = 4.5f;
}

}  // namespace

TEST(MoxRecords, ClusterReplyRoundTripsAndItsFreeReleasesEverything) {
    // Both records point to these same local arrays. That suits encoding, but the source records
    // must never go through the free functions.
    char admin1[] = "alice";
    char admin2[] = "bob";
    char* adminNames[] = {admin1, admin2};
    int32_t adminIds[] = {1001, 1002};
    uint32_t resBits[] = {5};
    uint32_t typeBits[] = {2};
    uint32_t modelBits[] = {1};
    std::unique_ptr<clusterReply> reply(new clusterReply());
    fillSection(reply->section);
    std::vector<clusterRec> records(2);
    for (int r = 0; r < 2; ++r) {
        clusterRec& record = records[r];
        std::snprintf(record.name, sizeof(record.name), "cl%d", r);
        std::strcpy(record.hostName, "master.example");
        std::strcpy(record.thirdName, "third");
        // Each word gets its own value, so a swapped or shifted one shows: word 9 of the second
        // record is 1 * 100 + 9 = 109.
        for (int k = 0; k < 10; ++k) record.words[k] = r * 100 + k;
        record.nAdmins = 2;
        record.adminNames = adminNames;
        record.adminIds = adminIds;
        // Counts bits, while the array holds 32-bit words: three bits need one word. The value 5
        // sets bits 0 and 2.
        record.nResBits = 3;
        record.resBits = resBits;
        record.word6 = 66;
        record.nTypeBits = 2;
        record.typeBits = typeBits;
        record.nModelBits = 1;
        record.modelBits = modelBits;
        std::strcpy(record.text, "version 9 text");
        std::strcpy(record.name2, "n2");
        std::strcpy(record.name3, "n3");
    }
    reply->count = 2;
    reply->records = records.data();
    const std::vector<char> bytes = encode<clusterReply>(xdr_clusterReply_, *reply, 19);

    std::unique_ptr<clusterReply> back(new clusterReply());
    ASSERT_EQ(decode<clusterReply>(xdr_clusterReply_, bytes, *back, 19), 1);
    ASSERT_EQ(back->count, 2);
    EXPECT_EQ(back->section.nResources, 3);
    EXPECT_STREQ(back->section.typeNames[1], "T1");
    EXPECT_FLOAT_EQ(back->section.modelFactors[0], 4.5f);
    // The second record is checked because it comes out right only if the first was read to its
    // exact end.
    const clusterRec& second = back->records[1];
    EXPECT_STREQ(second.name, "cl1");
    EXPECT_STREQ(second.hostName, "master.example");
    EXPECT_EQ(second.words[9], 109);
    ASSERT_EQ(second.nAdmins, 2);
    EXPECT_STREQ(second.adminNames[1], "bob");
    EXPECT_EQ(second.adminIds[0], 1001);
    EXPECT_EQ(second.nResBits, 3);
    EXPECT_EQ(second.resBits[0], 5u);
    EXPECT_EQ(second.typeBits[0], 2u);
    EXPECT_EQ(second.nModelBits, 1);
    EXPECT_EQ(second.modelBits[0], 1u);
    EXPECT_EQ(second.word6, 66);
    EXPECT_STREQ(second.text, "version 9 text");
    EXPECT_STREQ(second.name2, "n2");
    EXPECT_STREQ(second.name3, "n3");
    // The sanitizer run reports whatever the free leaves behind.
    freeClusterReply_(back.get());
    // The free also clears the pointer and the count, so the reply holds nothing that could be
    // used or released again.
    EXPECT_EQ(back->records, nullptr);
    EXPECT_EQ(back->count, 0);
}

// The text and the two further names are newer than version 8, so the stream ends without them and
// the decoder must not try to read them.
TEST(MoxRecords, ClusterRecordFromVersion8PeerHasNoLaterTexts) {
    WireBytes w;
    w.s("cl").s("host").s("third");
    for (int k = 0; k < 10; ++k) w.i(k);
    // The count comes first, then that many names, then that many ids.
    w.i(1).s("root").i(0);  // administrators
    w.i(40).u(1).u(2);      // resource bitmap: 40 bits in two words
    w.i(6);                 // version 6 int
    // The type bitmap has one bit in one word. The model bitmap has a count of 0 and no word,
    // which must leave its pointer null.
    w.i(1).u(1).i(0);       // type and model bitmaps
    clusterRec record{};
    // An old text has to be cleared, not left standing, when the peer sends none.
    std::strcpy(record.text, "stale");
    ASSERT_EQ(decode<clusterRec>(xdr_clusterRec_, w.bytes, record, 8), 1);
    EXPECT_EQ(record.resBits[1], 2u);
    EXPECT_EQ(record.nModelBits, 0);
    EXPECT_EQ(record.modelBits, nullptr);
    EXPECT_STREQ(record.text, "");
    EXPECT_STREQ(record.name2, "");
    freeClusterRec_(&record);
}

// Counts and indexes from a peer: a count above its table's room, or whose
// items cannot fit in the bytes that are there, fails the decode before
// anything is sized from it (the sanitizer run sees any access outside).
TEST(MoxRecordsMend, HostileCountsFailTheDecode) {
    // Zeros added after a count so that there are bytes to go on with. The decode then has to fail
    // on the count and not because the stream ends right behind it.
    const std::vector<char> sixteen(16, 0);
    struct Case {
        const char* what;
        WireBytes bytes;
        // Each case wraps its own coder and target record, so one loop can run coders with
        // different argument lists.
        std::function<int(XDR*)> decoder;
    };
    QrtHeader header = peer(19);
    // The targets outlive the loop so that their pointers can be checked after it. Several cases
    // share a target, so a failed decode has to leave it fit for the next one.
    std::unique_ptr<configSection> section(new configSection());
    std::unique_ptr<hostInfoReply> hostReply(new hostInfoReply());
    std::unique_ptr<clusterReply> clusters(new clusterReply());
    std::unique_ptr<clusterConfig> config(new clusterConfig());
    clusterRec record{};
    nameList names{};
    sharedResourceReply shared{};
    loadMatrix matrix{};
    int32_t noFloats = 0;
    shortHInfo host{};
    clusterReq request{};
    sharedResource resource{};
    loadRow row{};
    // A load row takes its column count from the caller and not from the stream. At four bytes a
    // column this count needs 0x1f8000000 bytes, more than 32 bits can hold.
    int32_t columns = 0x7e000000;
    // The section's counts stand in the order resources, types, models, and the first four cases
    // each put one bad count in one of these places.
    auto sectionDecoder = [&](XDR* x) { return xdr_configSection_(x, section.get(), &header); };
    // Works on its own copy, so the row's bytes are extended without touching a shared object.
    auto withZeros = [&](WireBytes w) {
        w.bytes.insert(w.bytes.end(), sixteen.begin(), sixteen.end());
        return w;
    };
    std::vector<Case> cases = {
        {"5000 type names", withZeros(WireBytes().i(0).i(5000).i(0)), sectionDecoder},
        {"2000 model names", withZeros(WireBytes().i(0).i(0).i(2000)), sectionDecoder},
        {"300 resource names", withZeros(WireBytes().i(300).i(0).i(0)), sectionDecoder},
        {"negative type count", withZeros(WireBytes().i(0).i(-1).i(0)), sectionDecoder},
        {"0x40000000 hosts in 16 bytes", withZeros(WireBytes().i(0x40000000).i(0).i(0).i(0).i(0)),
         [&](XDR* x) { return xdr_hostInfoReply_(x, hostReply.get(), &header); }},
        {"0x40000000 floats per host", withZeros(WireBytes().i(1).i(0x40000000).i(0).i(0).i(0)),
         [&](XDR* x) { return xdr_hostInfoReply_(x, hostReply.get(), &header); }},
        {"host bitmap of 0x40000000 words",
         withZeros(WireBytes().s("h").u(0).u(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0x40000000)),
         [&](XDR* x) { return xdr_shortHInfo(x, &host, &header, &noFloats); }},
        {"0x40000000 cluster records", withZeros(WireBytes().i(0x40000000).begin().i(0).i(0).i(0).end()),
         [&](XDR* x) { return xdr_clusterReply_(x, clusters.get(), &header); }},
        {"bit count 1,000,000 in a short record",
         withZeros(WireBytes().s("c").s("h").s("t").i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(1000000)),
         [&](XDR* x) { return xdr_clusterRec_(x, &record, &header); }},
        {"0x10000000 administrators",
         withZeros(WireBytes().s("c").s("h").s("t").i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0).i(0x10000000)),
         [&](XDR* x) { return xdr_clusterRec_(x, &record, &header); }},
        {"0x40000000 cluster names", withZeros(WireBytes().i(0x40000000)),
         [&](XDR* x) { return xdr_nameList_(x, &names, &header); }},
        {"0x40000000 shared resources", withZeros(WireBytes().i(0x40000000).i(0)),
         [&](XDR* x) { return xdr_sharedResourceReply_(x, &shared, &header); }},
        {"0x40000000 load columns", withZeros(WireBytes().i(1).i(0x40000000)),
         [&](XDR* x) { return xdr_loadMatrix_(x, &matrix, &header); }},
        {"0x40000000 configured resources", withZeros(WireBytes().i(0x40000000)),
         [&](XDR* x) { return xdr_clusterConfig_(x, config.get(), &header); }},
        {"section shorter than its record", WireBytes().i(8).s("slots").i(42),
         [&](XDR* x) {
             // A length of 8 counts itself and leaves four bytes, too few for the name and the
             // value that follow.
             nameValue item{};
             return xdr_lenPrefixed_(x, &item, &header, nameValueSection, nullptr);
         }},
        {"section longer than the stream", WireBytes().i(4096).s("slots").i(42),
         [&](XDR* x) {
             // Here the length claims 4096 bytes while the stream holds 20, so the section's end
             // would lie outside the buffer.
             nameValue item{};
             return xdr_lenPrefixed_(x, &item, &header, nameValueSection, nullptr);
         }},
        // What the decode had made before it failed goes with it (the leak check sees it).
        {"cluster request cut in its names", WireBytes().s("mem>1").i(2).i(0).s("c1"),
         [&](XDR* x) { return xdr_clusterReq_(x, &request, &header); }},
        {"shared value that outgrows its section", WireBytes().s("lic").i(1).i(8).s("5").i(1).s("h1"),
         [&](XDR* x) { return xdr_sharedResource_(x, &resource, &header); }},
        // Sizes from a peer multiplied or added past 32 or 64 bits.
        {"0x7fffffff floats per host", withZeros(WireBytes().i(0x40000000).i(0x7fffffff).i(0).i(0).i(0)),
         [&](XDR* x) { return xdr_hostInfoReply_(x, hostReply.get(), &header); }},
        {"load row of 0x7e000000 columns", withZeros(WireBytes().s("h1")),
         [&](XDR* x) { return xdr_loadRow_(x, &row, &header, &columns); }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        XDR xdrs;
        // The stream is given the exact size of the bytes, which is the bound the counts have to
        // be checked against.
        xdrmem_create(&xdrs, c.bytes.bytes.data(), static_cast<uint32_t>(c.bytes.bytes.size()), XDR_DECODE);
        EXPECT_EQ(c.decoder(&xdrs), 0);
    }
    // After a failure these pointers must be null, whether nothing was allocated or a partial
    // result was given back. A later free of the record then has nothing to release twice.
    EXPECT_EQ(hostReply->hosts, nullptr);
    EXPECT_EQ(clusters->records, nullptr);
    EXPECT_EQ(record.adminNames, nullptr);
    EXPECT_EQ(request.resReq, nullptr);
    EXPECT_EQ(request.names, nullptr);
    EXPECT_EQ(resource.name, nullptr);
    EXPECT_EQ(resource.values, nullptr);
    EXPECT_EQ(row.ints, nullptr);
}

TEST(MoxRecordsMend, BitsBeyondTheConfiguredNamesAreNotLookedAt) {
    const moxName_t names[3] = {"r0", "r1", "r2"};
    // Heap-allocated so that the sanitizer run sees a read past it.
    std::unique_ptr<uint32_t[]> bitmap(new uint32_t[1]{0xffffffffu});
    char** list = nullptr;
    // The bit count claims a million, but with three names only bits 0 to 2 matter, and these lie
    // in the single word that exists.
    EXPECT_EQ(bitsToNames_(&list, 1000000, bitmap.get(), names, 3), 3);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list[2], "r2");
    // One call releases the list; its strings are not freed one by one.
    std::free(list);
    bitmap[0] = 0x2;
    // 0x2 has bit 1 set, which picks the second name, "r1". The result is the number of names in
    // the list.
    EXPECT_EQ(bitsToNames_(&list, 2, bitmap.get(), names, 3), 1);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(list[0], "r1");
    std::free(list);
    // With no bit set there is no list: the pointer comes back null and needs no free.
    EXPECT_EQ(maskToNames_(&list, 0, names, 3), 0);
    EXPECT_EQ(list, nullptr);
    // Bits 0, 2 and 31 are set. Bit 31 has no name among the three, so the list holds "r0" and
    // "r2".
    EXPECT_EQ(maskToNames_(&list, 0x80000005u, names, 3), 2);
    EXPECT_STREQ(list[1], "r2");
    std::free(list);
}

TEST(MoxRecords, ClusterRecordWithItsOwnSectionRoundTripsAndOlderPeersSendNone) {
    std::unique_ptr<configSection> section(new configSection());
    fillSection(*section);
    char first[] = "cl-a";
    char second[] = "cl-b";
    char* names[] = {first, second};
    uint32_t bits[] = {3};
    clusterRec record{};
    std::strcpy(record.name, "ext");
    // The number of entries in names has no field of its own; it is this element of words, and the
    // two have to agree when the record is encoded.
    record.words[CLREC_NAMECOUNT] = 2;
    record.nResBits = 2;
    record.resBits = bits;
    // The section and the names belong to this test and are merely lent to the record, so this
    // record is not freed. The decoded one owns its copies.
    record.section = section.get();
    record.names = names;
    std::strcpy(record.text, "short text");
    std::strcpy(record.name2, "n2");
    const std::vector<char> bytes = encode<clusterRec>(xdr_clusterRecExt_, record, 19);
    clusterRec back{};
    ASSERT_EQ(decode<clusterRec>(xdr_clusterRecExt_, bytes, back, 19), 1);
    ASSERT_NE(back.section, nullptr);
    EXPECT_STREQ(back.section->resourceNames[2], "r2");
    ASSERT_NE(back.names, nullptr);
    // The last name is read to show that the whole list arrived.
    EXPECT_STREQ(back.names[1], "cl-b");
    EXPECT_EQ(back.resBits[0], 3u);
    EXPECT_STREQ(back.text, "short text");
    EXPECT_STREQ(back.name2, "n2");
    freeClusterRec_(&back);

    WireBytes old;
    old.s("old").s("h").s("t");
    // The name count says 2 although this peer sends no names, so at version 4 the decoder must
    // not go by the count alone.
    for (int k = 0; k < 10; ++k) old.i(k == CLREC_NAMECOUNT ? 2 : 0);
    old.i(0).i(1).u(1);  // no administrators, a resource bitmap of one bit
    clusterRec older{};
    ASSERT_EQ(decode<clusterRec>(xdr_clusterRecExt_, old.bytes, older, 4), 1);
    // Null pointers are what tells a caller that the peer sent neither section nor names, whatever
    // the count in words says.
    EXPECT_EQ(older.section, nullptr);
    EXPECT_EQ(older.names, nullptr);
    EXPECT_EQ(older.resBits[0], 1u);
    freeClusterRec_(&older);
}

// The two-blob record with the sender's authentication record after it: the
// bytes are the plain record's then the authentication record's, for each
// kind of authentication data; decoding gives the record back, and a record
// cut inside its authentication part fails with nothing left allocated.
TEST(MoxRecords, TwoBlobsWithAuthenticationRoundTrip) {
    struct Case {
        const char* name;
        int32_t kind;
        std::string data;  // kinds 2 and 3: the data; others: none
    };
    const Case cases[] = {{"allocated data", 2, "secret"}, {"inline data", 3, "xyz"}, {"a value", 1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char text[] = "blob owner";
        strTwoBlobsAuth record{};
        record.blobs.text = text;
        // The first blob holds 0 to 63 and the second 255 down to 192. The two share no byte
        // value, so swapped blobs would be noticed.
        for (int k = 0; k < 64; ++k) {
            record.blobs.blob1[k] = static_cast<char>(k);
            record.blobs.blob2[k] = static_cast<char>(255 - k);
        }
        record.auth.uid = 10;
        record.auth.gid = 20;
        std::strcpy(record.auth.userName, "ab");
        record.auth.kind = c.kind;
        record.auth.value = 7;
        // Backs auth.data for kind 2, so it has to live until the record has been encoded.
        std::vector<char> owned(c.data.begin(), c.data.end());
        record.auth.length = static_cast<int32_t>(c.data.size());
        if (c.kind == 2) record.auth.data = owned.data();
        if (c.kind == 3) std::memcpy(record.auth.inlineData, c.data.data(), c.data.size());

        WireBytes expected;
        expected.s("blob owner");
        expected.o(std::vector<unsigned char>(record.blobs.blob1, record.blobs.blob1 + 64));
        expected.o(std::vector<unsigned char>(record.blobs.blob2, record.blobs.blob2 + 64));
        // Marks where the plain record ends and the authentication record starts; the cut further
        // down is measured from here.
        const size_t plainSize = expected.bytes.size();
        expected.i(10).i(20).s("ab").i(c.kind);
        // Kind 1 sends its value in a section with its own length. Kinds 2 and 3 look alike in the
        // stream, and the kind decides whether the data is kept in allocated memory or in the
        // record's inline array.
        if (c.kind == 1)
            expected.begin().i(7).end();
        else
            expected.o(std::vector<unsigned char>(c.data.begin(), c.data.end()));
        expected.i(1);
        const std::vector<char> bytes = encode<strTwoBlobsAuth>(xdr_strTwoBlobsAuth_, record, 6);
        // Compared with bytes put together by hand, because a round trip alone would not notice a
        // layout changed in both directions.
        EXPECT_EQ(expected.bytes, bytes);

        strTwoBlobsAuth back{};
        ASSERT_EQ(1, decode<strTwoBlobsAuth>(xdr_strTwoBlobsAuth_, bytes, back, 6));
        ASSERT_NE(nullptr, back.blobs.text);
        EXPECT_STREQ("blob owner", back.blobs.text);
        // The encoded record left both lengths at 0, so the 64 comes from the decode.
        EXPECT_EQ(64u, back.blobs.len1);
        EXPECT_EQ(64u, back.blobs.len2);
        EXPECT_EQ(0, std::memcmp(record.blobs.blob1, back.blobs.blob1, 64));
        EXPECT_EQ(0, std::memcmp(record.blobs.blob2, back.blobs.blob2, 64));
        EXPECT_EQ(10, back.auth.uid);
        EXPECT_EQ(20, back.auth.gid);
        EXPECT_STREQ("ab", back.auth.userName);
        EXPECT_EQ(c.kind, back.auth.kind);
        if (c.kind == 1) { EXPECT_EQ(7, back.auth.value); }
        // The data carries no terminator, so the length has to be passed along.
        if (c.kind == 2) { EXPECT_EQ(c.data, std::string(back.auth.data, back.auth.length)); }
        if (c.kind == 3) { EXPECT_EQ(c.data, std::string(back.auth.inlineData, back.auth.length)); }
        release<strTwoBlobsAuth>(xdr_strTwoBlobsAuth_, back);
        // The free clears the pointer as well, so nothing is left that could be released a second
        // time.
        EXPECT_EQ(nullptr, back.blobs.text);

        // Cut inside the authentication part: after uid, gid and the user name.
        std::vector<char> cut(bytes.begin(), bytes.begin() + static_cast<long>(plainSize + 16));
        strTwoBlobsAuth partial{};
        EXPECT_EQ(0, decode<strTwoBlobsAuth>(xdr_strTwoBlobsAuth_, cut, partial, 6));
        // The blob part was complete, so its text had already been decoded when the authentication
        // part failed. It has to be released and the pointer cleared.
        EXPECT_EQ(nullptr, partial.blobs.text);
    }
}
