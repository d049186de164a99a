// Typed values, attributes and their lists, host slots.
#include "ank/install/hux/rud/rud_xdr.h"

#include <cstdlib>
#include <cstring>

namespace {

int codeValue(XDR* xdrs, rud_value_t* value) {
    if (!xdr_enum(xdrs, &value->type)) return 0;
    auto& v = value->value;
    switch (value->type) {
        case RUD_VALUE_CHAR: return xdr_char(xdrs, &v.c);
        case RUD_VALUE_UCHAR: return xdr_u_char(xdrs, &v.uc);
        case RUD_VALUE_SHORT: return xdr_short(xdrs, &v.s);
        case RUD_VALUE_USHORT: return xdr_u_short(xdrs, &v.us);
        case RUD_VALUE_INT: return xdr_int(xdrs, &v.i);
        case RUD_VALUE_UINT: return xdr_u_int(xdrs, &v.ui);
        case RUD_VALUE_INT64: return xdr_rud_i64_(xdrs, &v.i64);
        case RUD_VALUE_UINT64: return xdr_rud_u64_(xdrs, &v.u64);
        case RUD_VALUE_FLOAT: return xdr_int32(xdrs, reinterpret_cast<int32_t*>(&v.f));
        case RUD_VALUE_DOUBLE: return xdr_hyper(xdrs, reinterpret_cast<int64_t*>(&v.d));
        case RUD_VALUE_BOOL: return xdr_bool(xdrs, &v.b);
        case RUD_VALUE_LONG: return xdr_rud_long_(xdrs, &v.l);
        case RUD_VALUE_STRING: return xdr_rudstring_(xdrs, &v.str);
        default: return 0;
    }
}

}  // namespace

// Free mode (and a failed decode) leave the whole record zero.
extern "C" int xdr_rud_value_(XDR* xdrs, rud_value_t* value, PacketHeader* header) {
    if (xdrs->x_op == XDR_FREE) {
        if (value->type == RUD_VALUE_STRING) xdr_rudstring_(xdrs, &value->value.str);
        std::memset(value, 0, sizeof(*value));
        return 1;
    }
    if (xdrs->x_op == XDR_DECODE) std::memset(value, 0, sizeof(*value));
    if (!codeValue(xdrs, value)) {
        // An unknown type owns nothing to release.
        if (xdrs->x_op == XDR_DECODE && value->type != RUD_VALUE_STRING) value->type = 0;
        return rudDecodeFailed_(xdrs, reinterpret_cast<rudxdrproc_t>(xdr_rud_value_), value, header);
    }
    return 1;
}

extern "C" int xdr_rud_attr_(XDR* xdrs, rud_attr_t* attr, PacketHeader* header) {
    if (xdrs->x_op == XDR_DECODE) std::memset(attr, 0, sizeof(*attr));
    if (xdrs->x_op == XDR_FREE) {
        xdr_rudstring_(xdrs, &attr->name);
        return xdr_rud_value_(xdrs, &attr->value, header);
    }
    if (!xdr_rudstring_(xdrs, &attr->name) || !xdr_rud_value_(xdrs, &attr->value, header))
        return rudDecodeFailed_(xdrs, reinterpret_cast<rudxdrproc_t>(xdr_rud_attr_), attr, header);
    return 1;
}

extern "C" int xdr_rud_attrlist_(XDR* xdrs, rud_attrlist_t* list, PacketHeader* header) {
    const auto self = reinterpret_cast<rudxdrproc_t>(xdr_rud_attrlist_);
    if (xdrs->x_op == XDR_DECODE) {
        void* array = nullptr;
        if (!rudDecodeArray_(xdrs, &list->count, &array, sizeof(rud_attr_t), 8)) return 0;
        list->attrs = static_cast<rud_attr_t*>(array);
    } else if (xdrs->x_op == XDR_ENCODE) {
        int32_t count = list->attrs ? list->count : 0;
        if (!xdr_int(xdrs, &count)) return 0;
    }
    for (int32_t i = 0; i < list->count && list->attrs; ++i)
        if (!xdr_sized_(xdrs, &list->attrs[i], header, reinterpret_cast<rudxdrproc_t>(xdr_rud_attr_), nullptr))
            return rudDecodeFailed_(xdrs, self, list, header);
    if (xdrs->x_op == XDR_FREE) {
        std::free(list->attrs);
        list->attrs = nullptr;
        list->count = 0;
    }
    return 1;
}

extern "C" int xdr_rud_hostslots_(XDR* xdrs, rud_hostslots_t* slots, PacketHeader* header) {
    if (xdrs->x_op == XDR_DECODE) std::memset(slots, 0, sizeof(*slots));
    if (xdrs->x_op == XDR_FREE) {
        xdr_rudstring_(xdrs, &slots->hostName);
        slots->slots = 0;
        return 1;
    }
    if (!xdr_rudstring_(xdrs, &slots->hostName) || !xdr_int(xdrs, &slots->slots))
        return rudDecodeFailed_(xdrs, reinterpret_cast<rudxdrproc_t>(xdr_rud_hostslots_), slots, header);
    return 1;
}
