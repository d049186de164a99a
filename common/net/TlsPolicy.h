#ifndef COMMON_TLSPOLICY_H
#define COMMON_TLSPOLICY_H

#include <openssl/ssl.h>

#include <string>

// What every TLS context of the stack allows, in one place.
namespace tlspolicy {

// The TLS 1.2 suites with forward secrecy (ECDHE) and an AEAD cipher: static
// RSA key exchange and CBC suites are left out. TLS 1.3's suites all have
// both and stay as OpenSSL has them.
extern const char* const FORWARD_SECRET_CIPHERS;

// TLS 1.2 or later with FORWARD_SECRET_CIPHERS; false when OpenSSL refuses them.
bool restrictToForwardSecrecy(SSL_CTX* context);

// Why the context's certificate cannot be trusted now, for a message that
// names its file: "expired on <date>" or "not valid before <date>"; empty
// when it is valid now or there is none.
std::string certificateValidityProblem(SSL_CTX* context);

}  // namespace tlspolicy

#endif
