// Sets up logging as a given component, writes one line and, when asked,
// holds on until its standard input closes.
//   log_probe <component> <application or -> [--hold] [--error]
#include "common/logging/ErrorLog.h"
#include "base/KeloI18n.h"
#include "common/logging/Logging.h"
#include "base/VorException.h"

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const char* application = std::strcmp(argv[2], "-") == 0 ? "" : argv[2];
    initLogging("", argv[1], application);
    KeloI18n::instance()->init(0, nullptr);
    log4cxx::LoggerPtr logger = log4cxx::Logger::getLogger("probe");
    LOG4CXX_INFO(logger, "hello");
    bool hold = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--hold") == 0) hold = true;
        if (std::strcmp(argv[i], "--error") == 0) {
            VOR_GUARDED([]() -> int32_t {
                vor::throwError(static_cast<int32_t>(0x8d00ea62), "probeName", VOR_LOCATION,
                                vor::ArgList{"/nowhere", "denied"});
            });
            std::unique_ptr<IVorErrorInfo> error(vor::takeLastError());
            vor::logError(logger, log4cxx::Level::getError(), *error);
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    if (hold)
        while (std::getchar() != EOF) {
        }
    return 0;
}
