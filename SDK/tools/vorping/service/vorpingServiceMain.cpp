// The diagnostic application's service program: started by the instance
// manager, it serves until the instance manager ends it.
#include "SDK/tools/vorping/service/vorpingServiceContainer.h"

#include <cstdio>

int main() {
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
