// A peer's length of 2^31 or more must fail before anything is subtracted,
// allocated or copied. Run under an address-space limit of 256 MiB (the
// plain build) or with AddressSanitizer watching every byte outside the
// buffers (the sanitizer build, whose allocator takes the same limit).
#include "ank/base/xdr/xdr.h"

#include "ank/base/tests/InChild.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const uint32_t kLimit = 256u << 20;

// 80 00 00 00 followed by 8 bytes, in a heap buffer of exactly that size.
char* peerBuffer() {
    char* wire = static_cast<char*>(std::malloc(12));
    const char bytes[12] = {'\x80', 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    std::memcpy(wire, bytes, 12);
    return wire;
}

void decodeHugeLengths() {
#ifndef __SANITIZE_ADDRESS__  // the sanitizer maps its shadow memory beyond any such limit
    struct rlimit limit = {kLimit, kLimit};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
#endif
    char* wire = peerBuffer();
    {
        XDR x;
        xdrmem_create(&x, wire, 12, XDR_DECODE);
        char* out = nullptr;
        uint32_t n = 0;
        EXPECT_EQ(xdr_bytes(&x, &out, &n, UINT32_MAX), 0);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(n, 0x80000000u);
        int32_t more = 0;
        EXPECT_EQ(xdr_int(&x, &more), 0) << "the stream stays failed";
    }
    {
        XDR x;
        xdrmem_create(&x, wire, 12, XDR_DECODE);
        char* out = nullptr;
        EXPECT_EQ(xdr_wrapstring(&x, &out), 0);
        EXPECT_EQ(out, nullptr);
    }
    {
        // A caller's buffer: nothing may be copied into it or past it.
        XDR x;
        xdrmem_create(&x, wire, 12, XDR_DECODE);
        char* small = static_cast<char*>(std::malloc(16));
        std::memset(small, 'z', 16);
        char* out = small;
        uint32_t n = 0;
        EXPECT_EQ(xdr_bytes(&x, &out, &n, UINT32_MAX), 0);
        EXPECT_EQ(std::string(small, 16), std::string(16, 'z'));
        std::free(small);
    }
    {
        // The memory stream itself, asked for the same length directly.
        XDR x;
        xdrmem_create(&x, wire + 4, 8, XDR_DECODE);
        char* big = nullptr;
        EXPECT_EQ(x.x_ops->x_getbytes(&x, big, 0x80000000u), 0);
        EXPECT_LT(x.x_handy, 0);
        EXPECT_EQ(x.x_ops->x_getbytes(&x, big, 0), 0);
    }
    std::free(wire);
}

TEST(XdrMend, HugePeerLengthsFailWithoutAllocationOrOverrun) {
    std::string logPath = "/tmp/ankbase_xdr_mend_" + std::to_string(getpid());
    ankbase_test::runInChild([&] {
        {
            ankbase_test::StderrToFile log(logPath);
            decodeHugeLengths();
            std::string written = log.text();
            log.restore();
            // An attempted allocation of the peer's length would have failed
            // under the limit and said so.
            EXPECT_EQ(written.find("out of memory"), std::string::npos) << written;
        }
    });
    std::remove(logPath.c_str());
}

}  // namespace
