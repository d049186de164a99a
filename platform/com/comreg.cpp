// comreg [-u] <server.so>: registers (or with -u unregisters) an in-process
// COM server by loading it and calling its DllRegisterServer (or
// DllUnregisterServer). Exit 0 on S_OK, else 1 with the result printed.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include "platform/com/Activation.h"

namespace {

const char* const USAGE = "usage: comreg [-u] <server.so>\n";

// What is wrong, in one line, then the usage.
int refused(const std::string& reason) {
    std::fprintf(stderr, "comreg: %s\n%s", reason.c_str(), USAGE);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    const char* server = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "-u") == 0 && !unregister && !server)
            unregister = true;
        else if (!server && argv[i][0] != '-')
            server = argv[i];
        else if (argv[i][0] == '-')
            return refused(std::string("unknown option ") + argv[i]);
        else
            return refused(std::string("one server library only: ") + argv[i]);
    }
    if (!server) return refused("no server library given");

    // A full path, so the server records where it really is and a bare name
    // is not looked up on the library path.
    char full[PATH_MAX];
    if (!realpath(server, full)) {
        std::fprintf(stderr, "comreg: %s: %s\n", server, std::strerror(errno));
        return 1;
    }
    void* module = dlopen(full, RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "comreg: cannot load %s: %s\n", full, dlerror());
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto call = reinterpret_cast<DllRegisterServerFunction>(dlsym(module, entry));
    if (!call) {
        std::fprintf(stderr, "comreg: %s has no %s\n", full, entry);
        return 1;
    }
    HRESULT hr = call();
    if (hr != S_OK) {
        std::fprintf(stderr, "comreg: %s of %s failed: 0x%08X\n", entry, full, static_cast<unsigned>(hr));
        return 1;
    }
    std::printf("comreg: %s of %s succeeded\n", entry, full);
    return 0;
}
