/*
 * Copies a parameter's text into the caller's string and frees it; without one, value stays
 * untouched.
 */
#include "messaging/core/ConfParam.h"

#include "solo/librud/rud.h"

namespace tranzo {

bool readConfParam(const char* name, ACE_CString& value) {
    char* text = name ? rud_getconfparam(name, 0) : nullptr;
    if (text == nullptr) return false;
    value = text;
    rud_free_string(&text);
    return true;
}

}  // namespace tranzo
