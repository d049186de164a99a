#ifndef COMMON_IVORDATAVALIDATOR_H
#define COMMON_IVORDATAVALIDATOR_H

#include "base/Referable.h"

#include <cstdint>

// Checks of attribute values. Every validator keeps the attribute name it
// checks (the second message argument of its errors). Operations return 0,
// or a negative code with the error kept as the thread's last error
// (vor::takeLastError).
class IVorDataValidator : public virtual Referable {
public:
    // What validate's pointer points to: a NUL-terminated text or an int64_t.
    enum class ValueKind { TEXT, INTEGER };

    virtual int32_t validate(const void* value) = 0;
    virtual ValueKind valueKind() const = 0;
};

// Inclusive 64-bit bounds, each unset until given.
class IVorIntegerValidator : public IVorDataValidator {
public:
    virtual int32_t setMinimum(int64_t minimum) = 0;
    virtual int32_t setMaximum(int64_t maximum) = 0;
};

// Lengths in octets, allowed characters and forbidden first characters.
class IVorStringValidator : public IVorDataValidator {
public:
    // Character classes of setAllowedCharacters.
    enum CharacterClass {
        ALPHANUMERIC = 1,
        ALPHANUMERIC_UPPER = 2,
        ALPHANUMERIC_LOWER = 3,
        ALPHABETIC = 4,
        ALPHABETIC_UPPER = 5,
        ALPHABETIC_LOWER = 6,
    };

    virtual int32_t setMinLength(uint32_t length) = 0;
    virtual int32_t setMaxLength(uint32_t length) = 0;
    // A character passes when it is of the class or one of the extra
    // characters; with a kind outside 1 to 6 only the extra characters pass.
    virtual int32_t setAllowedCharacters(int32_t kind, const char* extra) = 0;
    virtual int32_t setForbiddenFirstCharacters(const char* characters) = 0;
};

#endif
