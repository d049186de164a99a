// Library-owned host entries in one allocation each.
#include "ank/base/hosts/hostent_util.h"

#include "common/net/crv_net.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <new>

HostParts hostPartsOf_(const struct hostent* entry) {
    HostParts parts;
    if (!entry) return parts;
    if (entry->h_name) parts.name = entry->h_name;
    for (char** a = entry->h_aliases; a && *a; ++a) parts.aliases.emplace_back(*a);
    if (entry->h_length == 4)
        for (char** p = entry->h_addr_list; p && *p; ++p) {
            in_addr address;
            std::memcpy(&address, *p, 4);
            parts.addresses.push_back(address);
        }
    return parts;
}

int hostentFill_(struct hostent* entry, const HostParts& parts) {
    // Layout: alias pointers, address pointers, addresses, then the texts.
    const size_t aliasCount = parts.aliases.size();
    const size_t addressCount = parts.addresses.size();
    size_t size = sizeof(char*) * (aliasCount + 1) + sizeof(char*) * (addressCount + 1) + 4 * addressCount +
                  parts.name.size() + 1;
    for (const std::string& alias : parts.aliases) size += alias.size() + 1;
    char* block = static_cast<char*>(std::malloc(size));
    if (!block) return -1;
    char** aliases = reinterpret_cast<char**>(block);
    char** addresses = aliases + aliasCount + 1;
    char* bytes = reinterpret_cast<char*>(addresses + addressCount + 1);
    char* text = bytes + 4 * addressCount;
    for (size_t i = 0; i < addressCount; ++i) {
        std::memcpy(bytes + 4 * i, &parts.addresses[i], 4);
        addresses[i] = bytes + 4 * i;
    }
    addresses[addressCount] = nullptr;
    std::memcpy(text, parts.name.c_str(), parts.name.size() + 1);
    entry->h_name = text;
    text += parts.name.size() + 1;
    for (size_t i = 0; i < aliasCount; ++i) {
        std::memcpy(text, parts.aliases[i].c_str(), parts.aliases[i].size() + 1);
        aliases[i] = text;
        text += parts.aliases[i].size() + 1;
    }
    aliases[aliasCount] = nullptr;
    entry->h_aliases = aliases;
    entry->h_addrtype = AF_INET;
    entry->h_length = 4;
    entry->h_addr_list = addresses;
    return 0;
}

int hostentCopy_(struct hostent* entry, const struct hostent* source, const char* officialName,
                 const struct in_addr* extra) {
    try {
        HostParts parts = hostPartsOf_(source);
        if (officialName) parts.name = officialName;
        if (extra) parts.addresses.push_back(*extra);
        return hostentFill_(entry, parts);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

void hostentFree_(struct hostent* entry) {
    if (!entry) return;
    std::free(entry->h_aliases);  // the start of the entry's block
    std::memset(entry, 0, sizeof(*entry));
}

bool hostentHasAddress_(const struct hostent* entry, const struct in_addr* address) {
    if (!entry || entry->h_length != 4) return false;
    for (char** p = entry->h_addr_list; p && *p; ++p)
        if (std::memcmp(*p, address, 4) == 0) return true;
    return false;
}

std::string dottedAddress_(const void* address) {
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    std::memcpy(&socketAddress.sin_addr, address, 4);
    char text[INET_ADDRSTRLEN] = "";
    const char* done = crv_sockaddrToString(reinterpret_cast<const sockaddr*>(&socketAddress), text, sizeof(text));
    return done ? done : "";
}
