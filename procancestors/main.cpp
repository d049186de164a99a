// procancestors: prints the ids of this process and its ancestors, nearest
// first, each followed by a blank, on one line. Arguments are ignored.
#include "procancestors/ProcAncestors.h"

#include <unistd.h>

#include <cstdio>

int main() {
    std::vector<uint32_t> ids;
    if (!procancestors::collectAncestors(static_cast<uint32_t>(::getpid()), procancestors::readProcStat, ids))
        return 1;
    for (uint32_t id : ids) std::printf("%u ", id);
    std::printf("\n");
    return 0;
}
