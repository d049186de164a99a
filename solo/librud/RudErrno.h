#ifndef SOLO_LIBRUD_RUDERRNO_H
#define SOLO_LIBRUD_RUDERRNO_H

#include <cstdint>

// The library's error number, one per thread, so the delivery thread and
// other callers never overwrite the value a caller reads after its failed
// call. Values index the rud_strerror table.
namespace rud {

enum ErrorNumber : int32_t {
    RUDE_OK = 0,
    RUDE_BAD_ARGS = 1,
    RUDE_NO_MEMORY = 2,
    RUDE_UNKNOWN_USER = 12,
    RUDE_UNREGISTERED_CLIENT = 19,
    RUDE_NO_ALLOCATIONID = 23,
    RUDE_CLIENT_NAME_IN_USE = 24,
    RUDE_AGENT_FAILED = 28,
    RUDE_BAD_CONF_ENV = 42,
    RUDE_AUTH_FAILED = 43,
};

void setErrno(int32_t error);
int32_t getErrno();

}  // namespace rud

#endif
