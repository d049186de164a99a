// procancestors: prints the ids of this process and its ancestors, nearest
// first, each followed by a blank, on one line. Arguments other than -h and
// --help are ignored.
#include "procancestors/ProcAncestors.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::printf("Usage: procancestors   (prints the ids of this process and its ancestors, nearest first)\n");
        return 0;
    }
    std::vector<uint32_t> ids;
    if (!procancestors::collectAncestors(static_cast<uint32_t>(::getpid()), procancestors::readProcStat, ids))
        return 1;
    for (uint32_t id : ids) std::printf("%u ", id);
    std::printf("\n");
    return 0;
}
