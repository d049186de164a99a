/*
 * Builds X.509 certificates with OpenSSL for a small test authority. The constructor makes a key
 * and a self-signed root, and both stay with the object until its destructor frees them. Both
 * public issue methods lead to issueWithin, which makes a fresh key, signs a leaf with the root's
 * key and writes certificate and key to separate files. Extension values or paths that are refused
 * end in a std::runtime_error.
 */
#include "testing/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace testing_util {

namespace {

// Shared by every authority in the process, so root and leaf certificates draw different serial
// numbers from one sequence.
long g_serial = 1;

X509* newCertificate(EVP_PKEY* subjectKey, const std::string& commonName) {
    X509* cert = X509_new();
    // The field counts from zero: 2 means X.509 version 3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), g_serial++);
    // Offsets are seconds from now. Starting an hour back lets a peer whose clock is slightly
    // behind accept the certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_set_pubkey(cert, subjectKey);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    return cert;
}

// For the self-signed root, issuer and cert are the same object. The public key must already be
// set, because the "hash" key identifier is computed from it.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) throw std::runtime_error("extension refused: " + value);
    // X509_add_ext stores a copy, so the extension is still owned here and is freed next.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

FILE* openForWriting(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    return file;
}

}  // namespace

CertificateAuthority::CertificateAuthority(const std::string& commonName) {
    key_ = EVP_RSA_gen(2048);
    cert_ = newCertificate(key_, commonName);
    X509_set_issuer_name(cert_, X509_get_subject_name(cert_));
    addExtension(cert_, cert_, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert_, cert_, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(cert_, cert_, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers the names, dates and extensions set above.
    X509_sign(cert_, key_, EVP_sha256());
}

CertificateAuthority::~CertificateAuthority() {
    X509_free(cert_);
    EVP_PKEY_free(key_);
}

void CertificateAuthority::writeCertificate(const std::string& path) const {
    FILE* file = openForWriting(path);
    PEM_write_X509(file, cert_);
    std::fclose(file);
}

void CertificateAuthority::issue(const std::string& commonName, const std::vector<std::string>& altNames,
                                 const std::string& certPath, const std::string& keyPath, bool der) const {
    issueWithin(-3600, 7L * 24 * 3600, commonName, altNames, certPath, keyPath, der);
}

void CertificateAuthority::issueValid(long fromSeconds, long untilSeconds, const std::string& commonName,
                                      const std::string& certPath, const std::string& keyPath) const {
    // For example, -7200 and -3600 give a certificate that expired an hour ago.
    issueWithin(fromSeconds, untilSeconds, commonName, {"DNS:" + commonName}, certPath, keyPath, false);
}

void CertificateAuthority::issueWithin(long fromSeconds, long untilSeconds, const std::string& commonName,
                                       const std::vector<std::string>& altNames, const std::string& certPath,
                                       const std::string& keyPath, bool der) const {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = newCertificate(key, commonName);
    // Replaces the default week that newCertificate set.
    X509_gmtime_adj(X509_getm_notBefore(cert), fromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(cert), untilSeconds);
    // Verifiers find the issuer by this name, so it must equal the root's subject.
    X509_set_issuer_name(cert, X509_get_subject_name(cert_));
    addExtension(cert, cert_, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(cert, cert_, NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(cert, cert_, NID_ext_key_usage, "serverAuth,clientAuth");
    if (!altNames.empty()) {
        std::string list;
        for (const std::string& n : altNames) list += (list.empty() ? "" : ",") + n;
        addExtension(cert, cert_, NID_subject_alt_name, list);
    }
    X509_sign(cert, key_, EVP_sha256());

    FILE* file = openForWriting(certPath);
    if (der)
        i2d_X509_fp(file, cert);
    else
        PEM_write_X509(file, cert);
    std::fclose(file);
    file = openForWriting(keyPath);
    if (der)
        i2d_PrivateKey_fp(file, key);
    else
        PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
    X509_free(cert);
    EVP_PKEY_free(key);
}

}  // namespace testing_util
