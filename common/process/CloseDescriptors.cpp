#include "common/process/CloseDescriptors.h"

#include <sys/syscall.h>
#include <unistd.h>

void closeDescriptorsAbove2(int keep) {
    const unsigned first = keep >= 3 ? static_cast<unsigned>(keep) + 1 : 3u;
    if (keep > 3) syscall(SYS_close_range, 3u, static_cast<unsigned>(keep - 1), 0u);
    if (syscall(SYS_close_range, first, ~0u, 0u) == 0) return;
    const long highest = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (highest > 0 ? highest : 65536); ++fd)
        if (fd != keep) close(static_cast<int>(fd));
}
