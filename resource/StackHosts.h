#ifndef RESOURCE_STACKHOSTS_H
#define RESOURCE_STACKHOSTS_H

#include <cstdint>
#include <set>
#include <string>

// The stack's hosts as the internal listeners know them: every host of the
// orchestration layer's internal resource group (with the single-host
// library, the resource file's host lines), resolved as the local agent
// resolves them.
namespace resmngr {

// Their names, as the layer gives them; empty when it answers none.
std::set<std::string> stackHostNames();

// Their IPv4 addresses, host byte order; empty when the layer answers none.
std::set<uint32_t> stackHostAddresses();

// Hands them to the internal listeners' peer check (peercred::setStackHosts)
// and logs them at DEBUG.
void takeStackHosts();

}  // namespace resmngr

#endif
