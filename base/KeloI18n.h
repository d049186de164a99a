#ifndef COMMON_KELOI18N_H
#define COMMON_KELOI18N_H

#include "base/VorErrorInfo.h"

#include <ace/SString.h>

#include <cstdint>

// The message catalogue: a message id (the low 24 bits of a code) becomes its
// pattern filled with the error's arguments. Every call returns 0 or an error
// code, with the error object left as the thread's last error; nothing throws.
class KeloI18n {
public:
    class I18nImpl {
    public:
        virtual int32_t init(const char* locale) = 0;
        virtual int32_t i18n(int32_t messageId, const vor::ArgList& args, ACE_CString& out) = 0;
        virtual int32_t i18n(const char* key, const vor::ArgList& args, ACE_CString& out) = 0;
        virtual int32_t cleanup() = 0;
        virtual ~I18nImpl() = default;
    };

    static KeloI18n* instance();

    // flag must be 0; locale null means the default locale. A second call returns 0.
    int32_t init(int32_t flag, const char* locale);
    int32_t i18n(int32_t messageId, const vor::ArgList& args, ACE_CString& out);
    int32_t i18n(int32_t messageId, ACE_CString& out);
    int32_t i18n(const char* key, const vor::ArgList& args, ACE_CString& out);
    int32_t i18n(const char* key, ACE_CString& out);
    int32_t cleanup();

private:
    KeloI18n() = default;
    I18nImpl* impl_ = nullptr;
    bool initialised_ = false;
};

namespace vor {

// The catalogue text of the id with the given texts as {0}, {1}, ...;
// empty when the lookup fails (its error stays as the thread's last error).
ACE_CString formatMessageArgs(int32_t messageId, const ArgList& args);

template <class... Texts>
ACE_CString formatMessage(int32_t messageId, const Texts&... texts) {
    return formatMessageArgs(messageId, ArgList{ACE_CString(texts)...});
}

// The catalogue text of the id filled with three texts; empty when the lookup fails.
inline ACE_CString makeMessageText(int32_t messageId, const ACE_CString& first, const ACE_CString& second,
                                   const ACE_CString& third) {
    return formatMessage(messageId, first, second, third);
}

ACE_CString messageText(int32_t messageId);
// The catalogue text of the id, decoded from Base64.
ACE_CString decodedMessageText(int32_t messageId);
// A template kept base64-encoded in the catalogue, decoded into text; an id
// the catalogue lacks gives the empty text.
void getTemplateText(int32_t messageId, ACE_CString& text);

}  // namespace vor

#endif
