// samplecfg -m machine_type [-h home] [-o os_type] [-c list_file] [-v version]
//           [-l log_file] [-t] [-d level] [-s YES|NO]
#include "SDK/tools/samplecfg/samplecfg.h"

int main(int argc, char** argv) {
    samplecfg tool;
    if (tool.parseArgs(argc, argv) != 0 || tool.checkInput() != 0) {
        samplecfg::printUsage();
        return 1;
    }
    return tool.run();
}
