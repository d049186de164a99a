#ifndef COMMON_HOSTNAMES_H
#define COMMON_HOSTNAMES_H

#include <ace/SString.h>

#include <cstdint>
#include <vector>

// How the single-host stack decides that two host names name the same host. Names are
// compared by their IPv4 addresses only when at least one of them holds a
// '.'; two different undotted names are never resolved.
namespace hostnames {

bool equalsIgnoreCase(const ACE_CString& a, const ACE_CString& b);
bool hasDot(const ACE_CString& name);
// Both names resolve (IPv4) and give the same first address.
bool resolveToSameAddress(const ACE_CString& a, const ACE_CString& b);
// Every IPv4 address (host byte order) the name resolves to; empty when it does not.
std::vector<uint32_t> resolveAll(const ACE_CString& name);

// The resource file lookup rule: undotted names compare ignoring case,
// otherwise by address.
bool sameHost(const ACE_CString& a, const ACE_CString& b);

}  // namespace hostnames

// Whether a host name from the resource file names this host: its own name
// or "localhost" (ignoring case), or, when either name is dotted, the same address.
bool isLocalHost(const ACE_CString& name);

#endif
