// samplecfg -m machine_type [-h home] [-o os_type] [-c list_file] [-v version]
//           [-l log_file] [-t] [-d level] [-s YES|NO]
#include "SDK/tools/samplecfg/samplecfg.h"

#include <cstring>

int main(int argc, char** argv) {
    // -h names the home here, so only the long word asks for the usage.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            samplecfg::printUsage();
            return 0;
        }
    }
    samplecfg tool;
    if (tool.parseArgs(argc, argv) != 0 || tool.checkInput() != 0) {
        samplecfg::printUsage();
        return 1;
    }
    return tool.run();
}
