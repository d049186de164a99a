#include "common/validation/VorIntegerValidator.h"

#include "base/VorException.h"

namespace {
const int32_t OUT_OF_RANGE = static_cast<int32_t>(0x8d00ea6a);

ACE_CString vorIntegerValidatorText(const std::string& value) { return ACE_CString(value.c_str(), value.size()); }
}  // namespace

int32_t VorIntegerValidator::validate(const void* value) {
    return VOR_GUARDED([&]() -> int32_t {
        if (!value) return 0;
        const int64_t number = *static_cast<const int64_t*>(value);
        if ((hasMinimum_ && number < minimum_) || (hasMaximum_ && number > maximum_))
            vor::throwError(OUT_OF_RANGE, "", VOR_LOCATION,
                            vor::ArgList{vorIntegerValidatorText(std::to_string(number)), vorIntegerValidatorText(name_),
                                         vorIntegerValidatorText(hasMinimum_ ? std::to_string(minimum_) : "negative infinity"),
                                         vorIntegerValidatorText(hasMaximum_ ? std::to_string(maximum_) : "positive infinity")});
        return 0;
    });
}

int32_t VorIntegerValidator::setMinimum(int64_t minimum) {
    return VOR_GUARDED([&]() -> int32_t {
        minimum_ = minimum;
        hasMinimum_ = true;
        return 0;
    });
}

int32_t VorIntegerValidator::setMaximum(int64_t maximum) {
    return VOR_GUARDED([&]() -> int32_t {
        maximum_ = maximum;
        hasMaximum_ = true;
        return 0;
    });
}
