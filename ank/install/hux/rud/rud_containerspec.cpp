// The container specification and its resource limits.
#include "ank/install/hux/rud/rud_xdr.h"

#include <cstdlib>
#include <cstring>

extern "C" void rud_init_containerSpec(rud_containerSpec_t* spec) {
    if (!spec) return;
    std::memset(spec, 0, sizeof(*spec));
    for (rud_rlimit_t& limit : spec->limits) limit.soft = limit.hard = -1;
}

extern "C" rud_containerSpec_t* rud_create_containerSpec(void) {
    auto* spec = static_cast<rud_containerSpec_t*>(std::malloc(sizeof(rud_containerSpec_t)));
    if (!spec) {
        rud_errno = 2;
        return nullptr;
    }
    rud_init_containerSpec(spec);
    return spec;
}

extern "C" void rud_free_containerSpec(rud_containerSpec_t* spec) {
    if (!spec) return;
    std::free(spec->command);
    std::free(spec->extraText);
    std::free(spec->user);
    std::free(spec->directory);
    for (int32_t i = 0; spec->env && i < spec->envCount; ++i) std::free(spec->env[i]);
    std::free(spec->env);
    std::free(spec);
}

extern "C" int xdr_rud_rlimit_(XDR* xdrs, rud_rlimit_t* limit, PacketHeader* header) {
    (void)header;
    return xdr_rud_i64_(xdrs, &limit->soft) && xdr_rud_i64_(xdrs, &limit->hard);
}

namespace {

int codeSpec(XDR* xdrs, rud_containerSpec_t* spec, PacketHeader* header) {
    if (!xdr_rudstring_(xdrs, &spec->command) || !xdr_rudstring_(xdrs, &spec->extraText) ||
        !xdr_int(xdrs, &spec->extraTime) || !xdr_rudstring_(xdrs, &spec->user) || !xdr_int(xdrs, &spec->option) ||
        !xdr_rudstring_(xdrs, &spec->directory))
        return 0;
    if (xdrs->x_op == XDR_DECODE) {
        void* array = nullptr;
        if (!rudDecodeArray_(xdrs, &spec->envCount, &array, sizeof(char*), 4)) return 0;
        spec->env = static_cast<char**>(array);
    } else {
        int32_t count = spec->env ? spec->envCount : 0;
        if (!xdr_int(xdrs, &count)) return 0;
    }
    for (int32_t i = 0; spec->env && i < spec->envCount; ++i)
        if (!xdr_rudstring_(xdrs, &spec->env[i])) return 0;
    int32_t limits = RUD_RLIMIT_COUNT;
    if (!xdr_int(xdrs, &limits)) return 0;
    if (limits > RUD_RLIMIT_COUNT) return 0;
    for (int32_t i = 0; i < limits; ++i)
        if (!xdr_sized_(xdrs, &spec->limits[i], header, reinterpret_cast<rudxdrproc_t>(xdr_rud_rlimit_), nullptr))
            return 0;
    return 1;
}

}  // namespace

extern "C" int xdr_rud_containerSpec_(XDR* xdrs, rud_containerSpec_t** spec, PacketHeader* header) {
    switch (xdrs->x_op) {
        case XDR_FREE:
            rud_free_containerSpec(*spec);
            *spec = nullptr;
            return 1;
        case XDR_ENCODE:
            return *spec && codeSpec(xdrs, *spec, header);
        case XDR_DECODE:
            *spec = rud_create_containerSpec();
            if (!*spec) return 0;
            if (codeSpec(xdrs, *spec, header)) return 1;
            rud_free_containerSpec(*spec);
            *spec = nullptr;
            return 0;
    }
    return 0;
}
