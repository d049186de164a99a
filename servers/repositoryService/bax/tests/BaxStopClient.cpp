// Sends the stop request to a repository service with the repository client,
// as the stack's own stop command does: bax_stop_client <url>. The version
// exchange after it makes sure the request has gone out before the client
// closes. Exit status 0 when the request went out, 3 without a connection.
#include "interfaces/repository/RepositoryServiceStub.h"

#include <memory>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    RepositoryServiceStub::RepositoryService* client = new RepositoryServiceStub::RepositoryService();
    if (client->connect(argv[1], true, 0) != 0) {
        client->destroy();
        return 3;
    }
    client->shutdownBAX();
    corvCDRMarshal::Owned<VorVersion> kelo, ank;
    int32_t flag = 0;
    std::unique_ptr<IVorErrorInfo> error(client->getBAXVersion(VorVersion(), VorVersion(), 0, kelo, ank, flag, 10));
    client->destroy();
    return 0;
}
