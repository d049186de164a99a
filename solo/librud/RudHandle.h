#ifndef SOLO_LIBRUD_RUDHANDLE_H
#define SOLO_LIBRUD_RUDHANDLE_H

#include "solo/librud/rud.h"

// A handle holds the library's own copy of the registration once its client
// registered: a copy of the name, a rud_callbacks record with the caller's
// first two entries, and the flags. Every handle is freed with freeHandle.
struct rud_handle {
    rud_registration* registration;
};

namespace rud {

// A handle without registration; null when memory runs out.
rud_handle* newHandle();
// Replaces the handle's registration by a copy of the given one; false when
// memory runs out (the handle then has none).
bool setRegistration(rud_handle* handle, const char* name, const rud_callbacks* callbacks, int32_t flags);
// A new handle carrying a copy of the handle's registration; null when
// memory runs out.
rud_handle* copyHandle(const rud_handle* handle);
// Frees the registration copy and the handle; null does nothing.
void freeHandle(rud_handle* handle);

}  // namespace rud

#endif
