// The security plug-in's users file, as a logon and every role check read it.
#include "fuzz/FuzzSupport.h"
#include "platform/guard/UsersFile.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<guard::UserRecord> users;
    if (guard::readUsersFile(fuzz::fileOf(data, size, "users"), users) != 0) return 0;
    for (const guard::UserRecord& user : users) guard::userLine(user);
    return 0;
}
