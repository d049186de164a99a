#include "base/KeloI18n.h"

#include "base/CatalogueErrors.h"
#include "base/IcuImpl.h"
#include "base/VorException.h"

#include "base/VorLog.h"
#include "base/VorLogger.h"

#include <mutex>

namespace {
VOR_LOGGER(keloI18nLogger, "common.i18n.KeloI18n")
}

KeloI18n* KeloI18n::instance() {
    // Lives until the process ends.
    static KeloI18n* facade = new KeloI18n();
    return facade;
}

int32_t KeloI18n::init(int32_t flag, const char* locale) {
    VOR_LOG_ALL(keloI18nLogger(), "KeloI18n::init" << " Entered: "
                                          << (locale ? std::string(" locale: <") + locale + ">"
                                                     : std::string(" locale is 0(default locale)")));
    if (initialised_) return 0;
    int32_t result = VOR_GUARDED([&]() -> int32_t {
        if (flag != 0) vor::throwError(vor::I18N_ALREADY_FLAGGED, "", VOR_LOCATION);
        delete impl_;
        impl_ = new IcuImpl();
        int32_t code = impl_->init(locale);
        // Initialised even when the bundle could not be opened: lookups then
        // fail with their own codes.
        initialised_ = true;
        return code;
    });
    VOR_LOG_ALL(keloI18nLogger(), "KeloI18n::init" << " Finished: ");
    return result;
}

int32_t KeloI18n::i18n(int32_t messageId, const vor::ArgList& args, ACE_CString& out) {
    return VOR_GUARDED([&]() -> int32_t {
        if (!initialised_) vor::throwError(vor::I18N_NOT_INITIALISED, "", VOR_LOCATION);
        return impl_->i18n(messageId, args, out);
    });
}

int32_t KeloI18n::i18n(int32_t messageId, ACE_CString& out) { return i18n(messageId, vor::ArgList(), out); }

int32_t KeloI18n::i18n(const char* key, const vor::ArgList& args, ACE_CString& out) {
    return VOR_GUARDED([&]() -> int32_t {
        if (!initialised_) vor::throwError(vor::I18N_NOT_INITIALISED, "", VOR_LOCATION);
        return impl_->i18n(key, args, out);
    });
}

int32_t KeloI18n::i18n(const char* key, ACE_CString& out) { return i18n(key, vor::ArgList(), out); }

int32_t KeloI18n::cleanup() { return initialised_ && impl_ ? impl_->cleanup() : 0; }
