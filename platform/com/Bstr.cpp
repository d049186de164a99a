#include "platform/com/Bstr.h"

#include <cstdlib>
#include <cstring>
#include <unicode/ustring.h>

namespace {

const size_t kPrefix = sizeof(uint32_t);
const UChar32 kReplacement = 0xFFFD;

uint32_t* prefixOf(BSTR text) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kPrefix); }

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    // The byte length must fit the 32-bit prefix.
    if (length > (UINT32_MAX - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR)) return nullptr;
    size_t bytes = static_cast<size_t>(length) * sizeof(OLECHAR);
    char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    uint32_t byteLength = static_cast<uint32_t>(bytes);
    std::memcpy(block, &byteLength, kPrefix);
    BSTR result = reinterpret_cast<BSTR>(block + kPrefix);
    if (text)
        std::memcpy(result, text, bytes);
    else
        std::memset(result, 0, bytes);
    result[length] = 0;
    return result;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

void SysFreeString(BSTR text) {
    if (text) std::free(prefixOf(text));
}

UINT SysStringByteLen(BSTR text) { return text ? *prefixOf(text) : 0; }

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

std::u16string Utf8ToOle(const std::string& text) {
    if (text.empty()) return std::u16string();
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    u_strFromUTF8WithSub(nullptr, 0, &length, text.data(), static_cast<int32_t>(text.size()), kReplacement, nullptr,
                         &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::u16string();
    std::u16string out(static_cast<size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), length, nullptr, text.data(), static_cast<int32_t>(text.size()), kReplacement,
                         nullptr, &status);
    return U_FAILURE(status) ? std::u16string() : out;
}

namespace {

std::string toUtf8(const OLECHAR* text, size_t length) {
    if (!text || length == 0) return std::string();
    UErrorCode status = U_ZERO_ERROR;
    int32_t bytes = 0;
    u_strToUTF8WithSub(nullptr, 0, &bytes, text, static_cast<int32_t>(length), kReplacement, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), bytes, nullptr, text, static_cast<int32_t>(length), kReplacement, nullptr,
                       &status);
    return U_FAILURE(status) ? std::string() : out;
}

}  // namespace

BSTR Utf8ToBstr(const std::string& text) {
    std::u16string wide = Utf8ToOle(text);
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

BSTR Utf8ToBstr(const char* text) { return Utf8ToBstr(std::string(text ? text : "")); }

std::string BstrToUtf8(BSTR text) { return toUtf8(text, SysStringLen(text)); }

std::string OleToUtf8(LPCOLESTR text) {
    return text ? toUtf8(text, std::char_traits<char16_t>::length(text)) : std::string();
}
