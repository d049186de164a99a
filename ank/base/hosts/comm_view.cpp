// Operations of the communication library that the environment library
// uses and that no other file of this library provides.
#include "ank/base/hosts/comm_view.h"

#include "ank/base/hosts/hostent_util.h"
#include "ank/base/support/qrt_log.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstring>

extern "C" struct hostent* getHostByName_(const char* name, struct hostent* buffer) {
    if (!name || !*name || !buffer) {
        qserrno = 46;
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;  // IPv4 only, as the classic entry holds
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) {
        qserrno = 46;
        return nullptr;
    }
    HostParts parts;
    parts.name = list->ai_canonname ? list->ai_canonname : name;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        const in_addr address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
        bool seen = false;
        for (const in_addr& known : parts.addresses) seen = seen || known.s_addr == address.s_addr;
        if (!seen) parts.addresses.push_back(address);
    }
    freeaddrinfo(list);
    if (hostentFill_(buffer, parts) != 0) {
        qserrno = 23;
        return nullptr;
    }
    return buffer;
}

extern "C" void openlog_(const char*, int, int) {}

extern "C" int setlogmask_(int) { return 0; }

extern "C" void closelog_(void) {}
