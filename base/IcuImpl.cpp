#include "base/IcuImpl.h"

#include "base/CatalogueErrors.h"
#include "base/VorException.h"
#include "base/VorLog.h"
#include "platform/resources/kelo_resources.h"
#include "base/VorLogger.h"

#include <unicode/msgfmt.h>
#include <unicode/resbund.h>
#include <unicode/udata.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {
VOR_LOGGER(icuImplLogger, "common.i18n.IcuImpl")

void warn(const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    LOG4CXX_WARN(icuImplLogger(), buf);
}

// Catalogue texts and arguments are UTF-8 on Linux; ICU's default code page
// follows the process locale (US-ASCII under "C"), so UTF-8 is named here.
icu::UnicodeString fromText(const ACE_CString& text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.c_str(), static_cast<int32_t>(text.length())));
}

// Sized from the conversion itself: a UTF-8 text can be three times its
// UTF-16 length, more than a fixed "twice plus 17" buffer holds.
ACE_CString toText(const icu::UnicodeString& text) {
    std::string utf8;
    text.toUTF8String(utf8);
    return ACE_CString(utf8.c_str(), utf8.size());
}
}  // namespace

IcuImpl::~IcuImpl() { delete bundle_; }

int32_t IcuImpl::init(const char* locale) {
    VOR_LOG_ALL(icuImplLogger(), "IcuImpl::init" << " Entered: ");
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        UErrorCode status = U_ZERO_ERROR;
        udata_setAppData("kelo_resources", kelo_resources_data(), &status);
        if (U_FAILURE(status)) {
            warn("Cannot locate kelo_resource file. %s", u_errorName(status));
            vor::throwError(vor::I18N_DATA_REGISTER, "", VOR_LOCATION);
        }
        status = U_ZERO_ERROR;
        delete bundle_;
        bundle_ = new icu::ResourceBundle("kelo_resources", locale ? icu::Locale(locale) : icu::Locale::getDefault(),
                                          status);
        if (U_FAILURE(status)) {
            warn("Cannot bind language resource for locale %s. %s", locale ? locale : "default", u_errorName(status));
            vor::throwError(vor::I18N_BUNDLE_OPEN, "", VOR_LOCATION);
        }
        return 0;
    });
    VOR_LOG_ALL(icuImplLogger(), "IcuImpl::init" << " Finished:  hr: <" << result << "> sev: <" << (result < 0 ? 1 : 0)
                                        << "> code: <" << (result & 0xffffff) << ">");
    return result;
}

int32_t IcuImpl::i18n(int32_t messageId, const vor::ArgList& args, ACE_CString& out) {
    char key[16];
    std::snprintf(key, sizeof key, "%d", messageId);
    return i18n(key, args, out);
}

int32_t IcuImpl::i18n(const char* key, const vor::ArgList& args, ACE_CString& out) {
    return VOR_GUARDED([&]() -> int32_t {
        if (!key) vor::throwError(vor::I18N_NULL_KEY, "", VOR_LOCATION);
        // Without a bundle (its data could not be registered) there is no entry.
        if (!bundle_) {
            warn("Cannot get the message resource for key %s. %s", key, u_errorName(U_MISSING_RESOURCE_ERROR));
            vor::throwError(vor::I18N_NO_ENTRY, "", VOR_LOCATION);
        }
        UErrorCode status = U_ZERO_ERROR;
        icu::ResourceBundle entry = bundle_->get(key, status);
        if (U_FAILURE(status)) {
            warn("Cannot get the message resource for key %s. %s", key, u_errorName(status));
            vor::throwError(vor::I18N_NO_ENTRY, "", VOR_LOCATION);
        }
        icu::UnicodeString pattern = entry.getString(status);
        if (U_FAILURE(status)) {
            warn("Cannot get the message for key %s. %s", key, u_errorName(status));
            vor::throwError(vor::I18N_NO_ENTRY, "", VOR_LOCATION);
        }
        icu::MessageFormat format(pattern, bundle_->getLocale(), status);
        if (U_FAILURE(status)) {
            warn("Cannot preprocess the message. There is likely a problem with the message for key %s. %s", key,
                 u_errorName(status));
            vor::throwError(vor::I18N_BAD_PATTERN, "", VOR_LOCATION);
        }
        if (args.empty()) {
            out = toText(pattern);
            return 0;
        }
        std::vector<icu::Formattable> values;
        values.reserve(args.size());
        for (const auto& arg : args) values.emplace_back(fromText(arg));
        icu::UnicodeString result;
        icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
        format.format(values.data(), static_cast<int32_t>(values.size()), result, position, status);
        if (U_FAILURE(status)) {
            warn("Cannot perform variable substitution in message for key %s. %s", key, u_errorName(status));
            vor::throwError(vor::I18N_SUBSTITUTION, "", VOR_LOCATION);
        }
        out = toText(result);
        return 0;
    });
}

int32_t IcuImpl::cleanup() {
    VOR_LOG_ALL(icuImplLogger(), "IcuImpl::cleanup" << " Entered: ");
    VOR_LOG_ALL(icuImplLogger(), "IcuImpl::cleanup" << " Finished: ");
    return 0;
}
