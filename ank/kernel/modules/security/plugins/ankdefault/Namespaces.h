#ifndef ANKDEFAULT_NAMESPACES_H
#define ANKDEFAULT_NAMESPACES_H

// The XML namespaces of the default plug-in's documents. The "crv" one is
// this system's own schema namespace (users file, credential fields).
namespace ankdefault {

constexpr const char* SECEXT_NS =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
constexpr const char* UTILITY_NS =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd";
constexpr const char* PASSWORD_DIGEST_TYPE =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
constexpr const char* CRV_NS = "urn:kelo:ank:security:credentials";

}  // namespace ankdefault

#endif
