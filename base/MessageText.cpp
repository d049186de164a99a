#include "base/KeloI18n.h"

#include "base/VorEncodeDecode.h"

namespace vor {

ACE_CString formatMessageArgs(int32_t messageId, const ArgList& args) {
    ACE_CString text;
    if (KeloI18n::instance()->i18n(messageId, args, text) != 0) return ACE_CString();
    return text;
}

ACE_CString messageText(int32_t messageId) { return formatMessageArgs(messageId, ArgList()); }

ACE_CString decodedMessageText(int32_t messageId) {
    ACE_CString encoded = messageText(messageId);
    VorEncodeDecode codec;
    char* data = const_cast<char*>(encoded.c_str());
    codec.init(&data, static_cast<int32_t>(encoded.length()), false);
    if (!codec.decode()) return ACE_CString();
    char* bytes = nullptr;
    int32_t length = 0;
    codec.getOutput(&bytes, &length, false);
    return ACE_CString(bytes, static_cast<size_t>(length));
}

void getTemplateText(int32_t messageId, ACE_CString& text) { text = decodedMessageText(messageId); }

}  // namespace vor
