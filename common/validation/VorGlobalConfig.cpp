#include "common/validation/VorGlobalConfig.h"

#include "base/VorException.h"
#include "common/validation/VorIntegerValidator.h"
#include "common/validation/VorStringValidator.h"

namespace {
const int32_t NO_VALIDATOR = static_cast<int32_t>(0x8d00ea67);

Ref<IVorDataValidator> tagValidator(const char* name) {
    VorStringValidator* validator = new VorStringValidator(name);
    validator->setMaxLength(128);
    validator->setAllowedCharacters(IVorStringValidator::ALPHANUMERIC, "-_");
    validator->setForbiddenFirstCharacters("-");
    return validator;
}
}  // namespace

VorGlobalConfig::VorGlobalConfig() {
    validators_["sessionTag"] = tagValidator("sessionTag");
    validators_["taskTag"] = tagValidator("taskTag");
    VorStringValidator* serviceName = new VorStringValidator("serviceName");
    serviceName->setMaxLength(256);
    validators_["serviceName"] = serviceName;
    VorIntegerValidator* priority = new VorIntegerValidator("sessionPriority");
    priority->setMinimum(1);
    priority->setMaximum(10000);
    validators_["sessionPriority"] = priority;
}

VorGlobalConfig::~VorGlobalConfig() { validators_.clear(); }

VorGlobalConfig* VorGlobalConfig::instance() {
    static VorGlobalConfig* config = new VorGlobalConfig();
    return config;
}

int32_t VorGlobalConfig::getValidator(const char* name, Ref<IVorDataValidator>& out) {
    return VOR_GUARDED([&]() -> int32_t {
        auto found = name ? validators_.find(name) : validators_.end();
        if (found == validators_.end())
            vor::throwError(NO_VALIDATOR, "", VOR_LOCATION, vor::ArgList{ACE_CString(name ? name : "")});
        out = found->second;
        return 0;
    });
}

int32_t VorGlobalConfig::getValidator(const char* name, IVorDataValidator::ValueKind kind,
                                      Ref<IVorDataValidator>& out) {
    return VOR_GUARDED([&]() -> int32_t {
        Ref<IVorDataValidator> found;
        if (getValidator(name, found) < 0) vor::rethrowError(vor::takeLastError());
        if (found->valueKind() != kind)
            vor::throwError(NO_VALIDATOR, "", VOR_LOCATION, vor::ArgList{ACE_CString(name)});
        out = found;
        return 0;
    });
}
