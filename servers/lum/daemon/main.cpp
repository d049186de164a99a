// The director daemon.
#include "LumDaemon.h"

int main(int argc, char** argv) {
    // The instance must be in place before processMain takes over.
    VorGenericDaemon::setInstance(new LumDaemon());
    return VorGenericDaemon::processMain(argc, argv);
}
