// Least form of the environment library's handle helpers.
#include "ank/base/sys/syshandle.h"

#include "ank/base/support/qrt_log.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>

extern "C" int setNoInherit_(int* handle) {
    // The inherit flag of a handle is close-on-exec here.
    if (!handle) {
        qserrno = 86;
        return -1;
    }
    int flags = fcntl(*handle, F_GETFD);
    if (flags < 0 || fcntl(*handle, F_SETFD, flags | FD_CLOEXEC) < 0) {
        qserrno = 86;
        return -1;
    }
    return 0;
}

extern "C" int isSocket_(int descriptor) {
    int type = 0;
    socklen_t length = sizeof(type);
    const int saved = errno;
    int answer = getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) < 0 && errno == ENOTSOCK ? 0 : 1;
    errno = saved;
    return answer;
}
