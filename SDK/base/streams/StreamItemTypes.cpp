#include "SDK/base/streams/StreamItemTypes.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/ErrorBoundary.h"
#include "SDK/base/core/KeloAPI.h"
#include "base/KeloI18n.h"
#include "base/VorException.h"

namespace kelo {

namespace {
const char STREAM_ITEM_TYPES_UNIT[] = "KeloInternalUtils";

const char* typeName(int32_t type) {
    switch (type) {
        case 1: return "32-bit Integer";
        case 2: return "32-bit Unsigned Integer";
        case 5: return "Float";
        case 6: return "Double";
        case 7: return "Boolean";
        case 8: return "Character";
        case 9: return "64-bit Integer";
        case 10: return "Bytes";
        case 11:
        case 12: return "String";
        case 13: return "16-bit Integer";
        case 14: return "16-bit Unsigned Integer";
        case 15: return "64-bit Unsigned Integer";
        case 16: return "ByteArrayLength";
        default: return nullptr;
    }
}
}  // namespace

int32_t ikeloTypeToString(int32_t type, std::string& out) {
    return runBoundary(STREAM_ITEM_TYPES_UNIT, __LINE__, [&]() -> int32_t {
        out.clear();
        const char* name = typeName(type);
        if (name) {
            out = name;
            return 0;
        }
        ACE_CString text;
        std::string description = "ikeloTypeToString.type.invalid/unsupported";
        if (KeloAPI::i18n()->i18n(messageIdOf(KELO_E_STREAM_TYPE), text) == 0)
            description.assign(text.c_str(), text.length());
        else
            delete vor::takeLastError();
        raise(KELO_E_STREAM_TYPE, description, STREAM_ITEM_TYPES_UNIT, __LINE__);
    });
}

std::string itemTypeName(int32_t type) {
    const char* name = typeName(type);
    return name ? name : "";
}

}  // namespace kelo
