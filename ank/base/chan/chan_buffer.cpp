// Message buffers of the channels.
#include "channel.h"

#include <cstdlib>

extern "C" ChanBuffer* chanBufNew_(void) {
    ChanBuffer* buffer = static_cast<ChanBuffer*>(std::calloc(1, sizeof(ChanBuffer)));
    if (buffer) buffer->forw = buffer->back = buffer;
    return buffer;
}

extern "C" int chanBufAlloc_(ChanBuffer** out, int size) {
    if (size < 0) return -1;
    ChanBuffer* buffer = chanBufNew_();
    if (!buffer) return -1;
    buffer->data = static_cast<char*>(std::calloc(static_cast<size_t>(size > 0 ? size : 1), 1));
    if (!buffer->data) {
        std::free(buffer);
        return -1;
    }
    buffer->len = size;
    *out = buffer;
    return 0;
}

extern "C" int chanBufFree_(ChanBuffer* buffer) {
    if (!buffer || buffer->keep) return 0;
    std::free(buffer->data);
    std::free(buffer);
    return 0;
}

extern "C" int chanBufRelease_(ChanBuffer* buffer) {
    if (!buffer) return -1;
    buffer->keep = 0;
    return chanBufFree_(buffer);
}
