#ifndef COMMON_ICUIMPL_H
#define COMMON_ICUIMPL_H

#include "base/KeloI18n.h"

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class ResourceBundle;
U_NAMESPACE_END

// The catalogue over an ICU resource bundle of package "kelo_resources",
// registered from the data the kelo_resources library carries.
class IcuImpl : public KeloI18n::I18nImpl {
public:
    IcuImpl() = default;
    ~IcuImpl() override;
    int32_t init(const char* locale) override;
    int32_t i18n(int32_t messageId, const vor::ArgList& args, ACE_CString& out) override;
    int32_t i18n(const char* key, const vor::ArgList& args, ACE_CString& out) override;
    int32_t cleanup() override;

private:
    icu::ResourceBundle* bundle_ = nullptr;
};

#endif
