// Least form of the user-name functions: getpwuid_r on this host.
#include "identity.h"

#include "qrt_env.h"
#include "qrt_log.h"

#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

// Fetches user names from this host's user database and strips a listed domain from a name.
// getQrtUser_ passes the effective uid to getQrtUserByUid_, which cuts a long name to fit the
// caller's buffer and always ends it with a null. Stripping allocates nothing for the caller: it
// returns a pointer into the name it was given.
extern "C" int getQrtUserByUid_(int uid, char* buffer, int size) {
    if (!buffer || size < 1) return qserrno = 3;
    std::vector<char> storage(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(static_cast<uid_t>(uid), &entry, storage.data(), storage.size(), &found) != 0 || !found)
        return qserrno = 29;
    std::strncpy(buffer, found->pw_name, static_cast<size_t>(size) - 1);
    buffer[size - 1] = '\0';
    return 0;
}

extern "C" int getQrtUser_(char* buffer, int size) { return getQrtUserByUid_(static_cast<int>(geteuid()), buffer, size); }

extern "C" const char* stripUserDomain_(const char* name) {
    if (!name) return name;
    const char* slash = std::strchr(name, '\\');
    const char* domains = qrtParams[QRT_USER_DOMAIN_].paramValue;
    if (!slash || !domains) return name;
    std::string domain(name, slash);
    char host[256] = "";
    gethostname(host, sizeof(host) - 1);
    std::string list(domains);
    for (char& c : list)
        if (c == ':') c = ' ';
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(' ', start);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(start, end - start);
        if (item == ".") item = host;
        // An empty item, from doubled separators or a host name that could not be read, matches
        // nothing. With the list "CORP:." and CORP\ann the first item matches and the result
        // points at ann.
        if (!item.empty() && strcasecmp(item.c_str(), domain.c_str()) == 0) return slash + 1;
        start = end + 1;
    }
    return name;
}
