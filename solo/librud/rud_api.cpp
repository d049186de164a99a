// The exported functions that do the library's work.
#include "RudErrno.h"
#include "RudHandle.h"
#include "rud.h"

extern "C" {

rud_handle* rud_open(int*) {
    rud::setErrno(rud::RUDE_OK);
    return rud::newHandle();
}

rud_handle* rud_openbyname(const char*, int) { return rud_open(nullptr); }

void rud_close(rud_handle* handle) { rud::freeHandle(handle); }

}  // extern "C"
