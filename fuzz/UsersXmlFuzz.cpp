// The security plug-in's users.xml, as a password look-up of a logon reads
// it (the folder's key made once, as the first stored user makes it).
#include "fuzz/FuzzSupport.h"
#include "ank/kernel/modules/security/plugins/ankdefault/UsersXml.h"

#include <string>

namespace {

std::string folder;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLogging();
    const std::string path = fuzz::fileOf(nullptr, 0, "users.xml");
    folder = path.substr(0, path.rfind('/'));
    std::string error;
    ankdefault::storeUser(folder, "Admin", "not-a-secret", error);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::fileOf(data, size, "users.xml");
    std::string password;
    for (const char* user : {"Admin", "vorping", ""}) ankdefault::lookupPassword(folder, user, password);
    return 0;
}
