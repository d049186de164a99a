#ifndef ANK_BASE_HOSTENT_UTIL_H
#define ANK_BASE_HOSTENT_UTIL_H

// Host entries (IPv4, the classic layout) that the library owns: each one is
// a single allocation, so a copy either succeeds whole or leaves nothing.

#include <netdb.h>
#include <netinet/in.h>

#include <string>
#include <vector>

struct HostParts {
    std::string name;
    std::vector<std::string> aliases;
    std::vector<in_addr> addresses;
};

// The parts of an entry (its 4-byte addresses).
HostParts hostPartsOf_(const struct hostent* entry);
// Fills entry (type 2, length 4) in one allocation; 0, or -1 with entry
// untouched when memory runs out.
int hostentFill_(struct hostent* entry, const HostParts& parts);
// A copy of source under officialName (when given) with extra appended to
// its addresses (when given); 0 or -1 as hostentFill_.
int hostentCopy_(struct hostent* entry, const struct hostent* source, const char* officialName,
                 const struct in_addr* extra);
// Frees an entry made by the functions above and zeroes it.
void hostentFree_(struct hostent* entry);
bool hostentHasAddress_(const struct hostent* entry, const struct in_addr* address);
// Dotted text of an IPv4 address (4 bytes); empty when it cannot be made.
std::string dottedAddress_(const void* address);

#endif
