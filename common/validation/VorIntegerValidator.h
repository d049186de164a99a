#ifndef COMMON_VORINTEGERVALIDATOR_H
#define COMMON_VORINTEGERVALIDATOR_H

#include "common/validation/IVorDataValidator.h"

#include <string>

// Validates a signed 64-bit value against optional inclusive bounds; a value
// outside fails with 0x8d00ea6a (arguments: the value, the name, the lower
// bound or "negative infinity", the upper bound or "positive infinity").
// Validation only reads.
class VorIntegerValidator : public IVorIntegerValidator {
public:
    explicit VorIntegerValidator(const std::string& name) : name_(name) {}

    int32_t validate(const void* value) override;
    ValueKind valueKind() const override { return ValueKind::INTEGER; }
    int32_t setMinimum(int64_t minimum) override;
    int32_t setMaximum(int64_t maximum) override;

private:
    std::string name_;
    bool hasMinimum_ = false;
    int64_t minimum_ = 0;
    bool hasMaximum_ = false;
    int64_t maximum_ = 0;
};

#endif
