/*
 * Restricts an OpenSSL context to the permitted protocol versions and ciphers, and describes in
 * words why its certificate's dates rule it out at present.
 */
#include "common/net/TlsPolicy.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/x509.h>

namespace {

std::string timeText(const ASN1_TIME* time) {
    BIO* out = BIO_new(BIO_s_mem());
    if (!out) return "";
    ASN1_TIME_print(out, time);
    char* bytes = nullptr;
    // Gives a pointer into the BIO's own memory, so the text has to be copied before BIO_free.
    const long length = BIO_get_mem_data(out, &bytes);
    std::string text(bytes ? bytes : "", length > 0 ? static_cast<size_t>(length) : 0);
    BIO_free(out);
    return text;
}

}  // namespace

namespace tlspolicy {

const char* const FORWARD_SECRET_CIPHERS = "ECDHE+AESGCM:ECDHE+CHACHA20:!aNULL";

bool restrictToForwardSecrecy(SSL_CTX* context) {
    return SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) == 1 &&
           SSL_CTX_set_cipher_list(context, FORWARD_SECRET_CIPHERS) == 1;
}

std::string certificateValidityProblem(SSL_CTX* context) {
    // The context keeps ownership of the certificate; it must not be freed here.
    X509* certificate = context ? SSL_CTX_get0_certificate(context) : nullptr;
    if (!certificate) return "";
    // Negative means the date has passed, positive that it is still to come.
    if (X509_cmp_current_time(X509_get0_notAfter(certificate)) < 0)
        return "expired on " + timeText(X509_get0_notAfter(certificate));
    if (X509_cmp_current_time(X509_get0_notBefore(certificate)) > 0)
        return "not valid before " + timeText(X509_get0_notBefore(certificate));
    return "";
}

}  // namespace tlspolicy
