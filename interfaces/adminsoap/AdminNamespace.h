#ifndef INTERFACES_ADMINSOAP_ADMINNAMESPACE_H
#define INTERFACES_ADMINSOAP_ADMINNAMESPACE_H

// The base of the administration interface's namespace URIs, shared by the
// director and the command-line tools. Version 3 is the base + "/v3",
// version 2 the base + "/v2", the first version the base itself; the
// security header's namespace is the base + "/v3/wsse.xsd".
namespace adminsoap {
constexpr const char NAMESPACE_BASE[] = "http://kelo.invalid/soap/admin";
}

#endif
