#ifndef SDK_BASE_IVORDATAVALIDATOR_H
#define SDK_BASE_IVORDATAVALIDATOR_H

#include "Referable.h"

#include <cstdint>

// A check of one attribute's value. validate takes a pointer to the value (a
// NUL-terminated text for a text attribute, an int64_t for an integer one)
// and returns 0 when it passes, else a negative code with the error kept as
// the thread's last error (vor::takeLastError).
class IVorDataValidator : public virtual Referable {
public:
    virtual int32_t validate(const void* value) = 0;
};

#endif
