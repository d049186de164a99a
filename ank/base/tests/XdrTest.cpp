#include "ank/base/xdr/xdr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string hex(const char* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One coder: encode a value, the bytes it gives, and a check of decoding them.
struct CoderCase {
    const char* name;
    std::function<int(XDR*)> encode;
    const char* bytes;
    std::function<void(XDR*)> decodeAndCheck;
};

TEST(Xdr, EachCoderEncodesItsBytesAndDecodesThemBack) {
    const std::vector<CoderCase> cases = {
        {"string abc",
         [](XDR* x) {
             char* s = const_cast<char*>("abc");
             return xdr_string(x, &s, 100);
         },
         "00 00 00 03 61 62 63 00",
         [](XDR* x) {
             char* s = nullptr;
             ASSERT_EQ(xdr_string(x, &s, 100), 1);
             ASSERT_NE(s, nullptr);
             EXPECT_STREQ(s, "abc");
             EXPECT_EQ(s[3], '\0');
             std::free(s);
         }},
        {"hyper",
         [](XDR* x) {
             int64_t v = 0x0000000100000002LL;
             return xdr_hyper(x, &v);
         },
         "00 00 00 01 00 00 00 02",
         [](XDR* x) {
             int64_t v = 0;
             ASSERT_EQ(xdr_hyper(x, &v), 1);
             EXPECT_EQ(v, 0x0000000100000002LL);
         }},
        {"u_char 0xF0",
         [](XDR* x) {
             unsigned char c = 0xF0;
             return xdr_u_char(x, &c);
         },
         "ff ff ff f0",
         [](XDR* x) {
             unsigned char c = 0;
             ASSERT_EQ(xdr_u_char(x, &c), 1);
             EXPECT_EQ(c, 0xF0);
         }},
        {"short -2",
         [](XDR* x) {
             int16_t v = -2;
             return xdr_short(x, &v);
         },
         "ff ff ff fe",
         [](XDR* x) {
             int16_t v = 0;
             ASSERT_EQ(xdr_short(x, &v), 1);
             EXPECT_EQ(v, -2);
         }},
        {"u_short 0xFFFE",
         [](XDR* x) {
             uint16_t v = 0xFFFE;
             return xdr_u_short(x, &v);
         },
         "00 00 ff fe",
         [](XDR* x) {
             uint16_t v = 0;
             ASSERT_EQ(xdr_u_short(x, &v), 1);
             EXPECT_EQ(v, 0xFFFE);
         }},
        {"bool 7",
         [](XDR* x) {
             int32_t v = 7;
             return xdr_bool(x, &v);
         },
         "00 00 00 01",
         [](XDR* x) {
             int32_t v = 5;
             ASSERT_EQ(xdr_bool(x, &v), 1);
             EXPECT_EQ(v, 1);
         }},
        {"opaque of 5",
         [](XDR* x) { return xdr_opaque(x, const_cast<char*>("\x01\x02\x03\x04\x05"), 5); },
         "01 02 03 04 05 00 00 00",
         [](XDR* x) {
             char out[5] = {};
             ASSERT_EQ(xdr_opaque(x, out, 5), 1);
             EXPECT_EQ(std::string(out, 5), std::string("\x01\x02\x03\x04\x05", 5));
             EXPECT_EQ(x->x_ops->x_getpostn(x), 8u);
         }},
        {"long -1 (32 bits)",
         [](XDR* x) {
             int32_t v = -1;
             return xdr_long(x, &v);
         },
         "ff ff ff ff",
         [](XDR* x) {
             int32_t v = 0;
             ASSERT_EQ(xdr_long(x, &v), 1);
             EXPECT_EQ(v, -1);
         }},
        {"bytes of 2",
         [](XDR* x) {
             char* b = const_cast<char*>("\xAA\xBB");
             uint32_t n = 2;
             return xdr_bytes(x, &b, &n, 10);
         },
         "00 00 00 02 aa bb 00 00",
         [](XDR* x) {
             char* b = nullptr;
             uint32_t n = 0;
             ASSERT_EQ(xdr_bytes(x, &b, &n, 10), 1);
             EXPECT_EQ(n, 2u);
             EXPECT_EQ(std::string(b, 2), "\xAA\xBB");
             std::free(b);
         }},
    };
    for (const CoderCase& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[64] = {};
        XDR out;
        xdrmem_create(&out, buffer, sizeof(buffer), XDR_ENCODE);
        ASSERT_EQ(c.encode(&out), 1);
        size_t n = out.x_ops->x_getpostn(&out);
        EXPECT_EQ(hex(buffer, n), c.bytes);
        XDR in;
        xdrmem_create(&in, buffer, static_cast<uint32_t>(n), XDR_DECODE);
        c.decodeAndCheck(&in);
    }
}

TEST(Xdr, AFailedPutLeavesTheStreamFailed) {
    char buffer[6];
    XDR x;
    xdrmem_create(&x, buffer, sizeof(buffer), XDR_ENCODE);
    int32_t v = 1;
    EXPECT_EQ(xdr_int(&x, &v), 1);
    EXPECT_EQ(xdr_int(&x, &v), 0);
    EXPECT_EQ(xdr_int(&x, &v), 0);
    EXPECT_EQ(xdr_opaque(&x, const_cast<char*>("z"), 1), 0);  // even a byte that would fit
}

TEST(Xdr, SetposReachesTheEndButNotBeyond) {
    char buffer[12];
    XDR x;
    xdrmem_create(&x, buffer, sizeof(buffer), XDR_DECODE);
    EXPECT_EQ(x.x_ops->x_setpostn(&x, 12), 1);
    EXPECT_EQ(x.x_handy, 0);
    EXPECT_EQ(x.x_ops->x_setpostn(&x, 13), 0);
    EXPECT_EQ(x.x_ops->x_setpostn(&x, 4), 1);
    EXPECT_EQ(x.x_handy, 8);
    EXPECT_EQ(x.x_ops->x_getpostn(&x), 4u);
    EXPECT_NE(x.x_ops->x_inline(&x, 8), nullptr);
    EXPECT_EQ(x.x_ops->x_inline(&x, 1), nullptr);
}

TEST(Xdr, ACountOverItsMaximumFailsBeforeAnythingIsAllocated) {
    const char wire[] = "\x00\x00\x00\x05hello\x00\x00\x00";
    for (int coder = 0; coder < 2; ++coder) {
        XDR x;
        xdrmem_create(&x, const_cast<char*>(wire), 12, XDR_DECODE);
        char* out = nullptr;
        uint32_t n = 0;
        int rc = coder == 0 ? xdr_bytes(&x, &out, &n, 4) : xdr_string(&x, &out, 4);
        EXPECT_EQ(rc, 0) << coder;
        EXPECT_EQ(out, nullptr) << coder;
    }
}

// An item whose bytes are there but not all of its padding fails as a get
// beyond the end does: nothing copied anywhere, the stream left failed.
TEST(Xdr, AnItemWithoutAllItsPaddingFailsAndLeavesTheStreamFailed) {
    const struct {
        const char* name;
        std::string wire;
    } cases[] = {
        {"five bytes, no padding", std::string("\x00\x00\x00\x05hello", 9)},
        {"five bytes, two of three padding bytes", std::string("\x00\x00\x00\x05hello\x00\x00", 11)},
        {"a hundred and one bytes, no padding", std::string("\x00\x00\x00\x65", 4) + std::string(101, 'h')},
        {"a hundred bytes said, ninety-nine there", std::string("\x00\x00\x00\x64", 4) + std::string(99, 'h')},
    };
    for (const auto& c : cases) {
        for (int coder = 0; coder < 2; ++coder) {
            std::vector<char> wire(c.wire.begin(), c.wire.end());
            XDR x;
            xdrmem_create(&x, wire.data(), static_cast<uint32_t>(wire.size()), XDR_DECODE);
            char* out = nullptr;
            uint32_t n = 0;
            const int rc = coder == 0 ? xdr_bytes(&x, &out, &n, UINT32_MAX) : xdr_string(&x, &out, UINT32_MAX);
            EXPECT_EQ(rc, 0) << c.name << ", coder " << coder;
            EXPECT_EQ(out, nullptr) << c.name << ", coder " << coder;
            EXPECT_LT(x.x_handy, 0) << c.name << ", coder " << coder << ": the stream is left failed";
        }
    }
}

TEST(Xdr, FreeingToleratesNullAndNullsWhatItFrees) {
    XDR x;
    xdrmem_create(&x, nullptr, 0, XDR_FREE);
    char* none = nullptr;
    EXPECT_EQ(xdr_string(&x, &none, 10), 1);
    char* owned = strdup("text");
    EXPECT_EQ(xdr_string(&x, &owned, 2), 1);  // no maximum when freeing
    EXPECT_EQ(owned, nullptr);
    int32_t v = 3;
    EXPECT_EQ(xdr_int(&x, &v), 1);
    EXPECT_EQ(xdrStringSize_(nullptr), 4);
    EXPECT_EQ(xdrStringSize_("abc"), 8);
    EXPECT_EQ(xdrStringSize_("abcd"), 8);
    EXPECT_EQ(xdrStringSize_("abcde"), 12);
}

int codeOne(XDR* x, void* p) { return xdr_int(x, static_cast<int32_t*>(p)); }
int codeNothing(XDR*, void*) { return xdr_void(); }

TEST(Xdr, UnionPicksTheArmOfItsDiscriminant) {
    const struct xdr_discrim arms[] = {{1, reinterpret_cast<xdrproc_t>(codeOne)}, {2, reinterpret_cast<xdrproc_t>(codeNothing)},
                                       {0, nullptr}};
    char buffer[8] = {0, 0, 0, 7, 0, 0, 0, 9};
    XDR x;
    xdrmem_create(&x, buffer, sizeof(buffer), XDR_DECODE);
    int32_t discriminant = 0, arm = 0;
    EXPECT_EQ(xdr_union(&x, &discriminant, reinterpret_cast<char*>(&arm), arms, nullptr), 0);
    EXPECT_EQ(discriminant, 7);
    EXPECT_EQ(x.x_ops->x_getpostn(&x), 4u);  // the discriminant was consumed

    char one[8] = {0, 0, 0, 1, 0, 0, 0, 9};
    xdrmem_create(&x, one, sizeof(one), XDR_DECODE);
    EXPECT_EQ(xdr_union(&x, &discriminant, reinterpret_cast<char*>(&arm), arms, nullptr), 1);
    EXPECT_EQ(arm, 9);

    xdrmem_create(&x, buffer, sizeof(buffer), XDR_DECODE);
    EXPECT_EQ(xdr_union(&x, &discriminant, reinterpret_cast<char*>(&arm), arms, reinterpret_cast<xdrproc_t>(codeOne)), 1);
    EXPECT_EQ(arm, 9);
}

TEST(Xdr, VectorCodesEachElementWithoutACount) {
    int32_t values[3] = {1, -1, 256};
    char buffer[12];
    XDR x;
    xdrmem_create(&x, buffer, sizeof(buffer), XDR_ENCODE);
    ASSERT_EQ(xdr_vector(&x, reinterpret_cast<char*>(values), 3, sizeof(int32_t), reinterpret_cast<xdrproc_t>(codeOne)), 1);
    EXPECT_EQ(hex(buffer, 12), "00 00 00 01 ff ff ff ff 00 00 01 00");
    xdrmem_create(&x, buffer, 8, XDR_ENCODE);
    EXPECT_EQ(xdr_vector(&x, reinterpret_cast<char*>(values), 3, sizeof(int32_t), reinterpret_cast<xdrproc_t>(codeOne)), 0);
}

}  // namespace
