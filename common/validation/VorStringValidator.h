#ifndef COMMON_VORSTRINGVALIDATOR_H
#define COMMON_VORSTRINGVALIDATOR_H

#include "common/validation/IVorDataValidator.h"

#include <string>

// Validates a NUL-terminated text (null counts as empty) by its rules, in
// this order, the first failing one ending the check: minimum length
// (0x8d00ea64), maximum length (0x8d00ea65), allowed characters
// (0x8d00ea66), forbidden first character (0x8d00ea68). It keeps the class
// description of its last test, so one validator must not validate on two
// threads at once.
class VorStringValidator : public IVorStringValidator {
public:
    explicit VorStringValidator(const std::string& name) : name_(name) {}

    int32_t validate(const void* value) override;
    ValueKind valueKind() const override { return ValueKind::TEXT; }
    int32_t setMinLength(uint32_t length) override;
    int32_t setMaxLength(uint32_t length) override;
    int32_t setAllowedCharacters(int32_t kind, const char* extra) override;
    int32_t setForbiddenFirstCharacters(const char* characters) override;

private:
    bool isAllowed(unsigned char c);

    std::string name_;
    bool hasMinLength_ = false;
    uint32_t minLength_ = 0;
    bool hasMaxLength_ = false;
    uint32_t maxLength_ = 0;
    bool hasAllowed_ = false;
    int32_t kind_ = 0;
    std::string extra_;
    std::string extraDescription_;
    std::string classDescription_;
    bool hasForbidden_ = false;
    std::string forbidden_;
    std::string forbiddenDescription_;
};

#endif
