#ifndef SECURITY_SECURITYERRORS_H
#define SECURITY_SECURITYERRORS_H

#include <cstdint>

// The codes of the security wrappers (component 17; the low 24 bits are the
// catalogue's message id).
namespace vor_security {

constexpr int32_t CLIENT_INITIALIZE_FAILED = int32_t(0x91015f91);  // sec_client_initialize failed
constexpr int32_t SERVER_INITIALIZE_FAILED = int32_t(0x91015f93);  // sec_server_initialize failed
constexpr int32_t SIGN_FAILED = int32_t(0x91015f94);
constexpr int32_t ENCRYPT_FAILED = int32_t(0x91015f95);
constexpr int32_t DECRYPT_FAILED = int32_t(0x91015f96);
constexpr int32_t NOT_OFFERED = int32_t(0x91015f97);        // the plug-in lacks the operation
constexpr int32_t TOKEN_REFUSED = int32_t(0x91015f98);      // 10/11 to a client start, 11 to a server start
constexpr int32_t TOKEN_NOT_ACCEPTED = int32_t(0x91015f99); // any other refusal of a token
constexpr int32_t CREDENTIAL_FAILED = int32_t(0x91015f9a);  // cannot be set, read or saved
constexpr int32_t NO_SAVED_CREDENTIAL = int32_t(0x91015f9b);
constexpr int32_t LIBRARY_INITIALIZE_FAILED = int32_t(0x91015f9d);  // arguments: file name, configuration shown
constexpr int32_t NO_USER_NAME = int32_t(0x91015f9e);
constexpr int32_t NO_PLUGIN_CONFIGURED = int32_t(0x91015fa0);
constexpr int32_t LOGON_REASON_2 = int32_t(0x91015fa1);     // the credential is invalid or expired
constexpr int32_t LOGON_REASON_3 = int32_t(0x91015fa2);     // the token's time lies outside the window

}  // namespace vor_security

#endif
