// Upper bounds of the encoded sizes of the shared records.
#include "rud_xdr.h"

#include <cstring>

extern "C" int rudSizeString_(const char* text) {
    if (!text) return 8;
    return static_cast<int>(((std::strlen(text) + 1) & ~static_cast<size_t>(3)) + 8);
}

extern "C" int rudSizeValue_(const rud_value_t* value) {
    switch (value->type) {
        case RUD_VALUE_INT64:
        case RUD_VALUE_UINT64:
        case RUD_VALUE_DOUBLE:
        case RUD_VALUE_LONG: return 4 + 8;
        case RUD_VALUE_STRING: return 4 + rudSizeString_(value->value.str);
        default: return 4 + 4;
    }
}

extern "C" int rudSizeAttr_(const rud_attr_t* attr) { return rudSizeString_(attr->name) + rudSizeValue_(&attr->value); }

extern "C" int rudSizeAttrList_(const rud_attrlist_t* list) {
    int size = 4;
    for (int32_t i = 0; list->attrs && i < list->count; ++i) size += 4 + rudSizeAttr_(&list->attrs[i]);
    return size;
}

extern "C" int rudSizeHostSlots_(const rud_hostslots_t* slots) { return rudSizeString_(slots->hostName) + 4; }

extern "C" int rudSizeRlimit_(const rud_rlimit_t* limit) {
    (void)limit;
    return 16 + 4;
}

extern "C" int rudSizeContainerSpec_(const rud_containerSpec_t* spec) {
    if (!spec) return 0;
    int size = rudSizeString_(spec->command) + rudSizeString_(spec->extraText) + 4 + rudSizeString_(spec->user) + 4 +
               rudSizeString_(spec->directory) + 4;
    for (int32_t i = 0; spec->env && i < spec->envCount; ++i) size += rudSizeString_(spec->env[i]);
    size += 4;
    for (const rud_rlimit_t& limit : spec->limits) size += rudSizeRlimit_(&limit);
    return size;
}
