// The cluster's hosts file, as the base library's resolver loads it into its
// name cache when its options are set (no lookup is made: that would ask
// the system's resolver).
#include "fuzz/FuzzSupport.h"
#include "ank/base/ns/nameservice.h"
#include "ank/base/containers/hashtab.h"
#include "ank/base/ns/ns_internal.h"

#include <cstdlib>
#include <string>

namespace {

// Each input starts from an empty name cache, as a process does.
void releaseNames(void* data) {
    nameRecordArray* records = static_cast<nameRecordArray*>(data);
    for (int i = 0; i < records->count; ++i) {
        ns_freeAddrList_(records->array[i]->addresses);
        std::free(records->array[i]);
    }
    std::free(records->array);
    std::free(records);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLogging();
    initializeHostCache();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::fileOf(data, size, "hosts");
    const std::string folder = path.substr(0, path.rfind('/'));
    NsState& state = nsState();
    h_destroyTab_(&state.nameCache, releaseNames);
    state.hostFileLoaded = false;  // the resolver loads its file once a process otherwise
    struct nsOptions options = {};
    options.hostsDir = folder.c_str();
    options.stripDomain = "example.invalid";
    ns_setOptions_(&options);
    return 0;
}
