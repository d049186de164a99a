#ifndef TESTING_TESTCERTIFICATES_H
#define TESTING_TESTCERTIFICATES_H

// Certificates that tests and benchmarks make for themselves: RSA-2048 keys,
// SHA-256 signatures, written as PEM (or DER) files.

#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace testing_util {

class CertificateAuthority {
public:
    // A self-signed CA certificate with that common name.
    explicit CertificateAuthority(const std::string& commonName);
    ~CertificateAuthority();
    CertificateAuthority(const CertificateAuthority&) = delete;
    CertificateAuthority& operator=(const CertificateAuthority&) = delete;

    void writeCertificate(const std::string& path) const;
    // A server certificate signed by this CA: the common name and the
    // subject alternative names ("DNS:name" or "IP:address"), with its key.
    void issue(const std::string& commonName, const std::vector<std::string>& altNames, const std::string& certPath,
               const std::string& keyPath, bool der = false) const;
    // The same, valid from now + fromSeconds to now + untilSeconds (an
    // expired certificate, or one not valid yet).
    void issueValid(long fromSeconds, long untilSeconds, const std::string& commonName, const std::string& certPath,
                    const std::string& keyPath) const;

private:
    void issueWithin(long fromSeconds, long untilSeconds, const std::string& commonName,
                     const std::vector<std::string>& altNames, const std::string& certPath, const std::string& keyPath,
                     bool der) const;

    EVP_PKEY* key_;
    X509* cert_;
};

}  // namespace testing_util

#endif
