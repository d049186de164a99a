// The execution application's service program: started by the instance
// manager, it runs vorexec's commands until the instance manager ends it.
#include "SDK/tools/vorexec/service/ExecutionServiceContainer.h"
#include "base/KeloI18n.h"
#include "common/wire/VorVersion.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <cstdio>
#include <cstring>

namespace {

const char USAGE[] = "Usage: vorexecservice -h|-V";

VOR_LOGGER(logger, "VOREXEC.main")

// -h and -V answer without starting anything. A wrong invocation exits 1,
// as any program of the stack that cannot start does.
int answerOptions(int argc, char** argv) {
    if (argc > 2) {
        std::fprintf(stderr, "Invalid options\n");
        return 1;
    }
    if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s\n", USAGE);
        return 0;
    }
    if (std::strcmp(argv[1], "-V") == 0) {
        std::printf("%s\n%s\n", vor::versionLine().c_str(), vor::noticeLine());
        return 0;
    }
    std::fprintf(stderr, "Unrecognized option: %s\n", argv[1]);
    std::printf("%s\n", USAGE);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) return answerOptions(argc, argv);
    int status = 0;
    try {
        kelo::initialize();
        LOG4CXX_DEBUG(logger(), "main Enter.");
        KeloI18n::instance()->init(0, nullptr);
        vorexec::ExecutionServiceContainer container;
        container.run();
    } catch (const kelo::KeloException& e) {
        std::printf("exception caught ... %s\n", e.what());
        status = -1;
    }
    LOG4CXX_DEBUG(logger(), "main Exit.");
    try {
        kelo::uninitialize();
    } catch (const kelo::KeloException&) {
    }
    return status;
}
