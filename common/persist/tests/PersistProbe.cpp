// Persists one record the way a daemon does: persist_probe <dir> <name> <size> <byte>.
// Prints the result code and exits 0 only when the record was written.
#include "common/persist/VorPersister.h"

#include <ace/Message_Block.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: persist_probe <dir> <name> <size> <byte>\n");
        return 2;
    }
    size_t size = std::strtoul(argv[3], nullptr, 10);
    ACE_Message_Block record(size);
    std::memset(record.wr_ptr(), argv[4][0], size);
    record.wr_ptr(size);

    VorPersister persister;
    int32_t result = persister.init(argv[2], argv[1], 0600, 0700);
    if (result == 0) result = persister.persist(&record);
    std::printf("%d\n", result);
    return result == 0 ? 0 : 1;
}
