#ifndef ANK_BASE_NS_INTERNAL_H
#define ANK_BASE_NS_INTERNAL_H

// State shared by the name service and the hosts-file readers.

#include "hashtab.h"
#include "nameservice.h"

#include <ctime>
#include <string>
#include <vector>

enum { NS_NAME_MAX = 1024, NS_ADDR_NAME_MAX = 1025 };

// One full name under a name-cache key.
struct nameRecord {
    char name[NS_NAME_MAX + 1];
    time_t added;      // 0 for a placeholder
    time_t lastCheck;  // 0 without a DHCP check
    struct addrinfo* addresses;  // none for a negative answer
    int dhcpFlags;
    int error;
    int fromHostFile;  // never expires
};

// The data of a name-cache entry.
struct nameRecordArray {
    int count;
    struct nameRecord** array;
};

struct addrRecord {
    time_t added;
    time_t lastCheck;
    char name[NS_ADDR_NAME_MAX + 1];  // empty for a negative answer
    int dhcpFlags;
    int error;
};

struct NsState {
    std::string hostsDir;  // empty: no hosts file
    int positiveTtl = 86400;
    int negativeTtl = 20;
    int cacheDisable = 0;
    int dhcpEnv = 0;
    std::vector<std::string> stripDomains;
    int preferIPv6 = 0;
    std::string preferredMask;
    void (*logFunc)(int, const char*) = nullptr;
    uint32_t debugMask = 0;
    int (*dhcpCheck)(const char*, int) = nullptr;
    int virtualEnabled = 0;
    std::string virtualName;
    bool cachesMade = false;
    hTab nameCache{};
    hTab addrCache{};
    bool hostFileLoaded = false;
    int lastError = 0;
};

NsState& nsState();

// Formats and hands a line to the log function, when there is one; errno is
// kept.
void nsLog_(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool nsTrace_();
// The DHCP check's answer, -1 without a registered check.
int nsDhcpCheck_(const char* name, int ttl);
// The name up to its first dot, at most NS_NAME_MAX characters.
std::string nsNameKey_(const char* name);
// Orders a list by the preferred mask, then by family preference.
void nsSortList_(struct addrinfo** list);
// The full path of the hosts file, empty without a hosts folder.
std::string nsHostsPath_();
// The address-cache key: "_ADDR_=%u" of the IPv4 address (also inside an
// IPv4-mapped one) or "_ADDR_=%u %u %u %u" of the four words of an IPv6
// address, each read in memory order; empty for another family.
std::string nsAddressKey_(const struct sockaddr* address);
// Appends a new record holding name to the array; null on allocation failure.
nameRecord* nsAppendRecord_(nameRecordArray* records, const char* name);

#endif
