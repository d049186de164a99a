// The single-host orchestration library's reading of the resource file
// (agent lines with their slots, OS type and CPU factor, and the service
// lines), through its public calls: a registration reads the file again for
// its client, then the host queries answer from what was read.
#include "fuzz/FuzzSupport.h"
#include "solo/librud/rud.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace {

rud_handle* handle = nullptr;
std::string confFile;

int addResource(rud_allocreply*) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLogging();
    const std::string path = fuzz::fileOf(nullptr, 0, "unused");
    const std::string home = path.substr(0, path.rfind('/'));
    ::mkdir((home + "/conf").c_str(), 0700);
    confFile = home + "/conf/rud_resource.conf";
    ::setenv("KELO_HOME", home.c_str(), 1);
    handle = rud_open(nullptr);
    return handle ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        // The file in the stack's conf folder, where the library looks.
        const std::string written = fuzz::fileOf(data, size, "rud_resource.conf");
        std::rename(written.c_str(), confFile.c_str());
    }
    rud_callbacks callbacks{};
    callbacks.addResource = addResource;
    char name[] = "ORK_fuzz";
    rud_registration registration{};
    registration.name = name;
    registration.callbacks = &callbacks;
    int32_t out = 0;
    if (rud_register(handle, &registration, &out, nullptr) < 0) return 0;
    rud_hosttypes types{};
    if (rud_getDefinedHostType(handle, &types) == 0) rud_clear_hosttypes(&types);
    char localhost[] = "localhost";
    char* hostNames[] = {localhost};
    rud_hostinfo_request request{1, hostNames};
    rud_hostinfo* hosts = nullptr;
    char** names = nullptr;
    const int found = rud_getHostInfo(handle, &request, &hosts, &names);
    if (found > 0) rud_free_hostinfo(hosts, found, names);
    rud_unregister(handle);
    return 0;
}
