#include "messaging/core/FullHostName.h"

#include <ace/Guard_T.h>
#include <ace/Thread_Mutex.h>

#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tranzo {

namespace {

const size_t NAME_BUFFER = 256;
char fullName[NAME_BUFFER];
ACE_Thread_Mutex fullNameLock;

bool dotted(const char* name) { return name && std::strchr(name, '.') != nullptr; }

void keep(const char* name) {
    std::strncpy(fullName, name, NAME_BUFFER - 1);
    fullName[NAME_BUFFER - 1] = '\0';
}

// The canonical name and the first IPv4 address of the host name.
bool lookUp(const char* hostName, sockaddr_storage& address, socklen_t& addressLength) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(hostName, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    if (dotted(found->ai_canonname)) keep(found->ai_canonname);
    std::memcpy(&address, found->ai_addr, found->ai_addrlen);
    addressLength = found->ai_addrlen;
    freeaddrinfo(found);
    return true;
}

}  // namespace

const char* getFullHostName() {
    ACE_GUARD_RETURN(ACE_Thread_Mutex, guard, fullNameLock, nullptr);
    if (fullName[0] != '\0') return fullName;

    char hostName[NAME_BUFFER] = {};
    if (gethostname(hostName, sizeof hostName - 1) != 0) return nullptr;
    keep(hostName);

    sockaddr_storage address{};
    socklen_t addressLength = 0;
    if (lookUp(hostName, address, addressLength) && dotted(fullName)) return fullName;

    // The reverse look-up of the address through the name service.
    char reverse[NAME_BUFFER] = {};
    if (addressLength == 0 || getnameinfo(reinterpret_cast<sockaddr*>(&address), addressLength, reverse, sizeof reverse,
                                          nullptr, 0, NI_NAMEREQD) != 0) {
        // Not kept, so that a later call asks again rather than answering the plain name.
        fullName[0] = '\0';
        return nullptr;
    }
    keep(reverse);
    return fullName;
}

}  // namespace tranzo
