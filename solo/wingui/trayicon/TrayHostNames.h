#ifndef SOLO_WINGUI_TRAYICON_TRAYHOSTNAMES_H
#define SOLO_WINGUI_TRAYICON_TRAYHOSTNAMES_H

/* Host-list entries and the same-host rule of the panel. */

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelotray {

struct HostEntry {
    std::string name;
    std::string type;
};

/* "name,type" split at the first comma; no comma is a name with no type. */
HostEntry splitEntry(const std::string& entry);

/* The type the single-host stack writes for this system's hosts. */
extern const char* const kOwnHostType;
bool sameText(const std::string& a, const std::string& b);  // ignoring case

/* The first IPv4 address of a name, false when it does not resolve. */
using Resolver = std::function<bool(const std::string& name, uint32_t* address)>;
bool resolveIPv4(const std::string& name, uint32_t* address);

/* Same when one name is the other, or its first label, ignoring case; two
 * names without a dot are otherwise different; else their first IPv4
 * addresses decide (a name that does not resolve is a different host). */
bool isSameHost(const std::string& a, const std::string& b, const Resolver& resolver = resolveIPv4);

/* The first entry naming the same host as localHost gives its name; else localHost. */
std::string resolveOwnHostName(const std::vector<HostEntry>& hosts, const std::string& localHost);

/* The machine's host name; empty when it cannot be read. */
std::string localHostName();

}  // namespace kelotray

#endif
