// Writes three messages of one, two and three blocks into a small task-input
// store in the given folder, prints their handles and then waits on its
// standard input, so that the test can kill it with the store still open.
#include "servers/ork/persistence/tests/StoreSettings.h"
#include "servers/ork/persistence/SwapImageManager.h"

#include "servers/ork/persistence/tests/ChainHelpers.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: swim_writer <folder>\n");
        return 2;
    }
    Ref<ISwapImageManager> swim =
        createSwapImageManager("PagingTasksInput", store_test::configured("PagingTasksInput", argv[1],
                                                                          store_test::SMALL_STORE));
    std::printf("handles");
    for (int k = 0; k < 3; ++k) {
        const std::string bytes = store_test::patterned(store_test::RESTART_SIZES[k], k);
        store_test::Chain chain = store_test::chainOf({bytes});
        uint64_t handle = ISwapImageManager::NO_ENTRY;
        if (swim->write(chain.get(), static_cast<uint32_t>(bytes.size()), PagingAttributes(true), handle) != 0)
            return 1;
        std::printf(" %llx", static_cast<unsigned long long>(handle));
    }
    std::printf("\n");
    std::fflush(stdout);
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
    return 0;
}
