#ifndef MESSAGING_SSLDRV_TESTS_SSLTESTSUPPORT_H
#define MESSAGING_SSLDRV_TESTS_SSLTESTSUPPORT_H

// Helpers of the SSL driver tests: one set of certificates per test program
// (made once: RSA key generation is slow), driver arguments over them, and
// SSL drivers made through the factory.

#include "messaging/core/DriverFactory.h"
#include "messaging/tests/DriverTestSupport.h"
#include "testing/TempDir.h"
#include "testing/TestCertificates.h"
#include "messaging/ssldrv/SslTcpDriver.h"

#include <string>

namespace ssltest {

struct TestPki {
    testing_util::TempDir dir;
    std::string caFile = dir.file("ca.pem");                 // the CA that signed the servers
    std::string otherCaFile = dir.file("other-ca.pem");      // an unrelated CA
    std::string serverCert = dir.file("server.pem");         // localhost and 127.0.0.1
    std::string serverKey = dir.file("server-key.pem");
    std::string elsewhereCert = dir.file("elsewhere.pem");   // only elsewhere.invalid
    std::string elsewhereKey = dir.file("elsewhere-key.pem");
    std::string serverDerCert = dir.file("server.der");      // the server's pair as DER
    std::string serverDerKey = dir.file("server-key.der");

    TestPki() {
        testing_util::CertificateAuthority ca("Test CA");
        testing_util::CertificateAuthority other("Other CA");
        ca.writeCertificate(caFile);
        other.writeCertificate(otherCaFile);
        ca.issue("localhost", {"DNS:localhost", "IP:127.0.0.1"}, serverCert, serverKey);
        ca.issue("elsewhere.invalid", {"DNS:elsewhere.invalid"}, elsewhereCert, elsewhereKey);
        ca.issue("localhost", {"DNS:localhost", "IP:127.0.0.1"}, serverDerCert, serverDerKey, true);
    }

    static const TestPki& instance() {
        static TestPki pki;
        return pki;
    }
};

// "SSL[CERTIFICATE=...,PRIVATE_KEY=...]" plus any further pairs.
inline std::string serverArgument(const std::string& cert, const std::string& key, const std::string& more = "") {
    return "SSL[CERTIFICATE=" + cert + ",PRIVATE_KEY=" + key + (more.empty() ? "" : "," + more) + "]";
}

// Made through the factory; null when the factory did not answer 0.
inline tranzoSslTcpDrv::TcpDriver* makeSslDriver(const std::string& argument, tranzodrv::Logger* logger = nullptr,
                                                 int32_t threads = 2) {
    tranzodrv::Driver* driver = nullptr;
    int32_t r = tranzo::createDriver(&driver, threads, logger, "TCPIPv4SSL", argument.c_str());
    if (r != 0) {
        if (driver) driver->destroy();
        return nullptr;
    }
    return dynamic_cast<tranzoSslTcpDrv::TcpDriver*>(driver);
}

}  // namespace ssltest

#endif
