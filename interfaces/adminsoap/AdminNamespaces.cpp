// The administration namespace table. The runtime matches a received URI
// against the table's patterns ("*" any run of characters) and answers in
// the URI the request used.
#include "interfaces/adminsoap/AdminNamespace.h"
#include "interfaces/adminsoap/AdminSoap.h"

#include <string>

namespace {
const std::string KELO_URI = std::string(adminsoap::NAMESPACE_BASE) + "/v3";
const std::string KELO_PATTERN = std::string(adminsoap::NAMESPACE_BASE) + "*";
const std::string WSSE_URI = std::string(adminsoap::NAMESPACE_BASE) + "/v3/wsse.xsd";
const std::string WSSE_PATTERN = std::string(adminsoap::NAMESPACE_BASE) + "/*wsse.xsd";
}  // namespace

// The runtime library looks the table up under this name.
SOAP_NMAC struct Namespace namespaces[] = {
    {"SOAP-ENV", "http://schemas.xmlsoap.org/soap/envelope/", "http://www.w3.org/*/soap-envelope", nullptr},
    {"SOAP-ENC", "http://schemas.xmlsoap.org/soap/encoding/", "http://www.w3.org/*/soap-encoding", nullptr},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", nullptr},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", nullptr},
    {"wsse", WSSE_URI.c_str(), WSSE_PATTERN.c_str(), nullptr},
    {"kelo", KELO_URI.c_str(), KELO_PATTERN.c_str(), nullptr},
    {nullptr, nullptr, nullptr, nullptr}};

const struct Namespace* adminsoap::namespaceTable() { return namespaces; }
