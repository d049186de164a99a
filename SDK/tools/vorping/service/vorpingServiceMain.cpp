// The diagnostic application's service program: started by the instance
// manager, it serves until the instance manager ends it.
#include "SDK/tools/vorping/service/vorpingServiceContainer.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Started by the instance manager without arguments: -h and --help answer a user, any other word is refused.
    if (argc > 1) {
        if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
            std::printf("Usage: vorpingservice   (no options: the instance manager starts it)\n");
            return 0;
        }
        std::fprintf(stderr, "vorpingservice: unknown option %s: it takes no options\n", argv[1]);
        return 1;
    }
    try {
        kelo::initialize();
        vorpingServiceContainer container;
        container.run();
        kelo::uninitialize();
    } catch (const kelo::KeloException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
