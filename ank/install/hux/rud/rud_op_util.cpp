// The common shape of an operation.
#include "ank/install/hux/rud/rud_op_util.h"

#include <cstdlib>
#include <cstring>

namespace rud_op {

namespace {

// The request with its body encoded into a buffer that grows until the
// body fits; *buffer to free. The length, or -1 with 2 or 3.
int buildRequest(int opCode, const Encode& encode, char** buffer) {
    if (!encode) return rudBuildEmptyRequest_(opCode, buffer);
    for (int estimate = 1024;; estimate *= 2) {
        const int length = rudBuildRequest_(opCode, estimate, encode, buffer);
        if (length >= 0 || rud_errno != 3 || estimate >= (16 << 20)) return length;
    }
}

}  // namespace

int fail(int error) {
    rud_errno = error;
    return -1;
}

bool nonEmpty(const char* text) { return text && *text; }

int32_t countTexts(char* const* texts) {
    int32_t count = 0;
    while (texts && texts[count]) ++count;
    return count;
}

bool text(XDR* xdrs, const char* value) {
    char* copy = const_cast<char*>(value ? value : "");
    return xdr_rudstring_(xdrs, &copy) != 0;
}

bool encodeTexts(XDR* xdrs, int32_t count, char** texts) {
    if (!xdr_int(xdrs, &count)) return false;
    for (int32_t i = 0; i < count; ++i)
        if (!text(xdrs, texts[i])) return false;
    return true;
}

bool decodeTexts(XDR* xdrs, int32_t* count, char*** texts) {
    *texts = nullptr;
    if (!xdr_int(xdrs, count) || *count < 0 || !rudCountFits_(xdrs, *count, 4)) return false;
    char** list = static_cast<char**>(std::calloc(static_cast<size_t>(*count) + 1, sizeof(char*)));
    if (!list) return false;
    for (int32_t i = 0; i < *count; ++i) {
        if (!xdr_rudstring_(xdrs, &list[i])) {
            rud_destroy_text_array(list, i);
            return false;
        }
    }
    *texts = list;
    return true;
}

int call(RudHandle* handle, int opCode, const Encode& encode, const Decode& decode, int marks) {
    if (!handle) return fail(1);
    char* request = nullptr;
    const int length = buildRequest(opCode, encode, &request);
    if (length < 0) return -1;
    PacketHeader header;
    char* body = nullptr;
    int bodyLength = 0;
    const int exchanged = rudExchange_(handle, request, length, opCode + 1, &header, &body, &bodyLength,
                                       (marks & NOT_RESPONDING_25) != 0);
    std::free(request);
    if (exchanged < 0) return -1;
    bool decoded = true;
    if (decode) decoded = rudDecodeBody_(body, bodyLength, &header, [&](XDR* xdrs) { return decode(xdrs, &header); });
    std::free(body);
    if (!decoded) return fail(3);
    if (marks & ZERO_ERRNO) rud_errno = 0;
    return 0;
}

char* callRaw(RudHandle* handle, int opCode) {
    if (!handle) {
        fail(1);
        return nullptr;
    }
    char* request = nullptr;
    const int length = rudBuildEmptyRequest_(opCode, &request);
    if (length < 0) return nullptr;
    PacketHeader header;
    char* body = nullptr;
    const int exchanged = rudExchange_(handle, request, length, opCode + 1, &header, &body, nullptr, false);
    std::free(request);
    return exchanged < 0 ? nullptr : body;
}

}  // namespace rud_op
