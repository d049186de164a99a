// The cluster's identity (operation 0) and the caller's allocator.
#include "ank/install/hux/rud/rud_handle.h"

#include <cstdlib>

extern "C" rud_uname_t* rud_uname(RudHandle* handle) {
    if (!handle) {
        rud_errno = 1;
        return nullptr;
    }
    char* request = nullptr;
    const int length = rudBuildEmptyRequest_(0, &request);
    if (length < 0) return nullptr;
    PacketHeader header;
    char* body = nullptr;
    int bodyLength = 0;
    rud_uname_t* uname = nullptr;
    if (rudExchange_(handle, request, length, 1, &header, &body, &bodyLength, false) == 0 &&
        !rudDecodeBody_(body, bodyLength, &header, [&](XDR* xdrs) { return xdr_rud_uname_(xdrs, &uname, &header); })) {
        uname = nullptr;
        rud_errno = 3;
    }
    std::free(request);
    std::free(body);
    return uname;
}

extern "C" void rud_free_uname(rud_uname_t* uname) {
    rud_destroy_uname(uname);  // the record too
}

extern "C" void* rud_malloc(size_t size) { return std::malloc(size); }
