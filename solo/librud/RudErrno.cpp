#include "solo/librud/RudErrno.h"

#include "solo/librud/rud.h"

namespace {
thread_local int32_t rudErrno = 0;
}

namespace rud {
void setErrno(int32_t error) { rudErrno = error; }
int32_t getErrno() { return rudErrno; }
}  // namespace rud

extern "C" int32_t* __rud_errno_location(void) { return &rudErrno; }
