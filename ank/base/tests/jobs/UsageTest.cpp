// The usage records: text form, sum, pipe form and XDR forms, with golden
// bytes and a peer's counts that do not fit.
#include "ank/base/msg/mox_xdr.h"
#include "ank/base/proc/usage.h"

#include "ank/base/tests/WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Every calloc of the base library is seen here (the link wraps it), so a
// decoder that sizes an allocation from a peer's count before checking it is
// caught. The real calloc is whichever the program has, the sanitizer's in a
// sanitizer build: a block from any other allocator would be freed by one
// that does not own it.
extern "C" void* __real_calloc(size_t count, size_t size);
// Largest single request since the last reset. A case sets it to 0 right before the decode it
// watches, so that earlier allocations do not count; it is atomic because calloc may be called
// from several threads.
static std::atomic<size_t> g_largestCalloc{0};
extern "C" void* __wrap_calloc(size_t count, size_t size) {
    const size_t bytes = count * size;
    size_t seen = g_largestCalloc.load();
    // A failed exchange loads the current maximum into seen, so the empty loop ends once the value
    // is stored or another thread has stored one at least as large.
    while (bytes > seen && !g_largestCalloc.compare_exchange_weak(seen, bytes)) {
    }
    return __real_calloc(count, size);
}

namespace {

using ankbase_test::WireBytes;

// Gives just the bytes the coder wrote: the buffer starts with room to spare and is cut at the
// stream's final position.
std::vector<char> encode(const std::function<int(XDR*)>& coder, size_t room = 4096) {
    std::vector<char> buffer(room);
    XDR xdrs;
    xdrmem_create(&xdrs, buffer.data(), static_cast<uint32_t>(room), XDR_ENCODE);
    EXPECT_EQ(coder(&xdrs), 1);
    buffer.resize(xdrs.x_ops->x_getpostn(&xdrs));
    return buffer;
}

// Hands back the coder's own result instead of expecting 1, since some cases want the decode to
// fail.
int decode(std::vector<char> bytes, const std::function<int(XDR*)>& coder) {
    XDR xdrs;
    xdrmem_create(&xdrs, bytes.data(), static_cast<uint32_t>(bytes.size()), XDR_DECODE);
    return coder(&xdrs);
}

// A record with two known values; initRusage_ sets the others to -1, unknown.
qrtRusage filled(double first, double second) {
    qrtRusage r;
    initRusage_(&r);
    r.value[0] = first;
    r.value[1] = second;
    return r;
}

TEST(Usage, SumKeepsKnownValuesAndTwoUnknownsStayUnknown) {
    qrtRusage a = filled(5, -1);
    const qrtRusage b = filled(3, 7);
    EXPECT_EQ(addRusage_(&a, &b), &a);
    EXPECT_EQ(a.value[0], 8);
    // -1 is no number to add: -1 and 7 give 7, not 6, and two unknowns stay -1 rather than become
    // -2.
    EXPECT_EQ(a.value[1], 7);
    for (int i = 2; i < QRT_RUSAGE_COUNT; ++i) EXPECT_EQ(a.value[i], -1) << i;
}

TEST(Usage, TextFormReadsBackTheRecord) {
    qrtRusage r;
    for (int i = 0; i < QRT_RUSAGE_COUNT; ++i) r.value[i] = i * 3;
    r.value[0] = 1.25;
    r.value[1] = 0.000002;
    // An unknown in the middle must survive the text form as well.
    r.value[9] = -1;
    char text[1024];
    FILE* stream = fmemopen(text, sizeof text, "w");
    const int written = printRusage_(stream, &r);
    std::fclose(stream);
    ASSERT_GT(written, 0);
    // The two times are printed with six decimals, the other values as whole numbers, each after a
    // blank.
    EXPECT_EQ(std::string(text).substr(0, 25), " 1.250000 0.000002 6 9 12");
    // Text behind the record must not be read: consumed has to equal the length printed, without
    // the tail.
    std::strcat(text, " tail");
    qrtRusage back;
    int consumed = 0;
    EXPECT_EQ(scanRusage_(text, &back, &consumed), QRT_RUSAGE_COUNT);
    EXPECT_EQ(consumed, written);
    for (int i = 0; i < QRT_RUSAGE_COUNT; ++i) EXPECT_DOUBLE_EQ(back.value[i], r.value[i]) << i;
}

TEST(Usage, UnsetWordsAreAllMinusOne) {
    int words[19];
    // A guard word behind the record, to show a write past its 18 words.
    words[18] = 42;
    initUnsetWords_(words);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(words[i], -1);
    EXPECT_EQ(words[18], 42) << "only 18 words are the record's";
}

TEST(UsageXdr, GoldenBytes) {
    PidInfo pids[2] = {{101, 0, 100, 0}, {102, 0, 100, 0}};
    int groups[1] = {100};
    JobRusage job{10, 20, 3, 4, 2, pids, 1, groups, 5};
    QrtHeader v12{}, v13{};
    v12.version = 12;
    v13.version = 13;
    WireBytes common;
    common.i(10).i(20).i(3).i(4).i(2);
    // Each entry is a section led by a length that counts its own word: 4 + 16 = 20 bytes for a
    // pid entry, 4 + 4 = 8 for a group.
    common.begin().i(101).i(0).i(100).i(0).end().begin().i(102).i(0).i(100).i(0).end();
    common.i(1).begin().i(100).end();
    WireBytes withThreads = common;
    withThreads.i(5);

    struct Case {
        const char* name;
        std::function<int(XDR*)> coder;
        std::vector<char> expected;
    };
    int32_t negative = -2, large = 2147483647;
    // A null header is coded like version 13, with nthreads at the end. The plain coder leaves
    // nthreads out even when it is handed version 13.
    const Case cases[] = {
        {"intAs64 negative", [&](XDR* x) { return xdr_intAs64_(x, &negative); }, WireBytes().i(-1).i(-2).bytes},
        {"intAs64 positive", [&](XDR* x) { return xdr_intAs64_(x, &large); }, WireBytes().i(0).i(large).bytes},
        {"JobRusage v12", [&](XDR* x) { return xdr_JobRusageV_(x, &job, &v12); }, common.bytes},
        {"JobRusage v13", [&](XDR* x) { return xdr_JobRusageV_(x, &job, &v13); }, withThreads.bytes},
        {"JobRusage no header", [&](XDR* x) { return xdr_JobRusageV_(x, &job, nullptr); }, withThreads.bytes},
        {"JobRusage plain", [&](XDR* x) { return xdr_JobRusage_(x, &job, &v13); }, common.bytes},
    };
    for (const Case& c : cases) EXPECT_EQ(encode(c.coder), c.expected) << c.name;

    for (QrtHeader* header : {&v12, &v13}) {
        JobRusage back{};
        // A mark that the version 12 decode must leave alone, since that form carries no thread
        // count.
        back.nthreads = -7;
        const auto& wire = header == &v12 ? common.bytes : withThreads.bytes;
        ASSERT_EQ(decode(wire, [&](XDR* x) { return xdr_JobRusageV_(x, &back, header); }), 1);
        EXPECT_EQ(back.nthreads, header == &v12 ? -7 : 5) << "nthreads travels from version 13 only";
        ASSERT_EQ(back.npids, 2);
        EXPECT_EQ(back.pidInfo[1].pid, 102);
        ASSERT_EQ(back.npgids, 1);
        EXPECT_EQ(back.pgid[0], 100);
        freeJobRusage_(&back);
    }
    // Seven plain words make 28 bytes, two pid sections 2 * 20 and one group section 8: 76 in all.
    EXPECT_EQ(JobRusageSize_(&job), 28 + 2 * 20 + 8);
    EXPECT_EQ(JobRusageSize_(nullptr), 0);
}

TEST(UsageXdr, WideValuesSaturate) {
    struct Case {
        uint32_t high, low;
        int32_t expected;
    } cases[] = {{0, 0x80000000u, 2147483647}, {0xfffffffeu, 5, INT32_MIN}, {0xffffffffu, 0xfffffffeu, -2},
                 {0, 7, 7}};
    // The two words form one signed 64-bit value. 0 and 0x80000000 make 2147483648, one too many,
    // and give the largest int; 0xfffffffe and 5 make -8589934587 and give the smallest. -2 and 7
    // fit and pass unchanged.
    for (const Case& c : cases) {
        int32_t value = 0;
        ASSERT_EQ(decode(WireBytes().u(c.high).u(c.low).bytes, [&](XDR* x) { return xdr_intAs64_(x, &value); }), 1);
        EXPECT_EQ(value, c.expected) << c.high << " " << c.low;
    }
}

TEST(UsageXdr, FloatingRecordRoundTrips) {
    qrtRusage r = filled(1.5, 0.25);
    r.value[18] = 123456789.0;
    const auto wire = encode([&](XDR* x) { return xdr_rusage_(x, &r); });
    EXPECT_EQ(wire.size(), 19u * 8);
    qrtRusage back;
    ASSERT_EQ(decode(wire, [&](XDR* x) { return xdr_rusage_(x, &back); }), 1);
    // Compared byte for byte: the doubles must come back exactly, not just nearly.
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

TEST(UsageXdr, PeerCountsThatDoNotFitFailBeforeAllocating) {
    // npids 1,000,000 with 40 bytes behind it.
    WireBytes huge;
    // A million entries of 20 bytes each would need 20,000,000 bytes on the wire.
    huge.i(1).i(2).i(3).i(4).i(1000000);
    for (int i = 0; i < 10; ++i) huge.i(0);
    WireBytes shortSection;  // a section whose length is below its own word
    shortSection.i(1).i(2).i(3).i(4).i(1).u(3).i(0).i(0).i(0).i(0);
    WireBytes groupsTooMany;
    // Here the pid list is empty and valid, so the group count, 500 with a single word behind it,
    // has to be checked on its own.
    groupsTooMany.i(1).i(2).i(3).i(4).i(0).i(500).i(1);
    for (const auto* wire : {&huge, &shortSection, &groupsTooMany}) {
        g_largestCalloc = 0;
        JobRusage back{};
        EXPECT_EQ(decode(wire->bytes, [&](XDR* x) { return xdr_JobRusageV_(x, &back, nullptr); }), 0);
        EXPECT_LT(g_largestCalloc.load(), 1024u);
        // A failed decode leaves null pointers and a count of 0, so the caller has nothing to
        // free.
        EXPECT_EQ(back.pidInfo, nullptr);
        EXPECT_EQ(back.pgid, nullptr);
        EXPECT_EQ(back.npids, 0);
    }
}

TEST(UsagePipeForm, RoundTripWithPaddingIgnored) {
    // ppid and jobid are 9 here, so the 0 read back below shows that they were not carried.
    PidInfo pids[3] = {{201, 9, 200, 9}, {202, 9, 200, 9}, {203, 9, 200, 9}};
    int groups[1] = {200};
    JobRusage job{1000, 2000, 7, 8, 3, pids, 1, groups, 4};
    const int size = jobRusagePipeSize_(&job);
    // The size is larger than the content: 88 bytes are announced, while five words, three pairs,
    // the group count, one group and nthreads take 20 + 24 + 4 + 4 + 4 = 56.
    EXPECT_EQ(size, 16 * 3 + 4 + 36);
    std::vector<char> buffer(static_cast<size_t>(size), 'x');
    ASSERT_EQ(setJRusageToBuf(&job, buffer.data()), 0);
    // Little-endian words: mem first, then pid and pgid of the first entry.
    EXPECT_EQ(std::string(buffer.data(), 4), std::string("\xe8\x03\x00\x00", 4));
    // The entries start at byte 20, behind mem, swap, the two times and npids. 201 is 0xc9 and 200
    // is 0xc8; ppid does not stand between them.
    EXPECT_EQ(std::string(buffer.data() + 20, 8), std::string("\xc9\x00\x00\x00\xc8\x00\x00\x00", 8));
    JobRusage back{};
    g_largestCalloc = 0;
    ASSERT_EQ(setBufToJRusage(&back, buffer.data(), size), 0);
    // Without this check the upper limits elsewhere would also pass if calloc were not wrapped at
    // all, since the maximum would then stay 0.
    EXPECT_EQ(g_largestCalloc.load(), 3 * sizeof(PidInfo)) << "the allocation watch sees the decoder's calloc";
    EXPECT_EQ(back.mem, 1000);
    EXPECT_EQ(back.stime, 8);
    ASSERT_EQ(back.npids, 3);
    EXPECT_EQ(back.pidInfo[2].pid, 203);
    EXPECT_EQ(back.pidInfo[2].pgid, 200);
    EXPECT_EQ(back.pidInfo[2].ppid, 0) << "ppid and jobid are not carried";
    ASSERT_EQ(back.npgids, 1);
    EXPECT_EQ(back.pgid[0], 200);
    EXPECT_EQ(back.nthreads, 4);
    freeJobRusage_(&back);
}

TEST(UsagePipeForm, SizeShorterThanItsCountsFails) {
    PidInfo pids[3] = {};
    int groups[1] = {1};
    JobRusage job{1, 2, 3, 4, 3, pids, 1, groups, 5};
    std::vector<char> buffer(static_cast<size_t>(jobRusagePipeSize_(&job)));
    setJRusageToBuf(&job, buffer.data());
    // The content of three entries is 56 bytes: every shorter size fails.
    for (int size : {0, 20, 28, 44, 51, 52, 55}) {
        // 20 ends right behind npids, 44 behind the three entries (20 + 3 * 8), and 52 just before
        // nthreads; 55 lacks only the last byte.
        JobRusage back{};
        EXPECT_EQ(setBufToJRusage(&back, buffer.data(), size), -1) << size;
        EXPECT_EQ(back.pidInfo, nullptr);
        EXPECT_EQ(back.pgid, nullptr);
    }
    // A peer's enormous or negative count.
    for (char top : {'\x7f', '\xff'}) {
        // Byte 19 is the top byte of npids, which is 3: 0x7f makes it 0x7f000003, over two
        // billion, and 0xff makes it negative. Both must be refused before anything is sized from
        // them.
        buffer[19] = top;
        JobRusage back{};
        g_largestCalloc = 0;
        EXPECT_EQ(setBufToJRusage(&back, buffer.data(), static_cast<int>(buffer.size())), -1);
        EXPECT_LT(g_largestCalloc.load(), 1024u);
    }
}

}  // namespace
