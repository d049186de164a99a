// The repository service daemon.
#include "servers/repositoryService/bax/RepositoryDaemon.h"

int main(int argc, char** argv) {
    VorGenericDaemon::setInstance(new RepositoryDaemon());
    return VorGenericDaemon::processMain(argc, argv);
}
