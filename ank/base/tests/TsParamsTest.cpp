// The transport-security parameter text, its contexts and the server check
// through a real TLS handshake on loopback.
#include "ank/base/tests/ChanPeers.h"
#include "ank/base/support/rud_log.h"
#include "ank/base/sock/stream.h"
#include "ank/base/sock/tls_params.h"

#include "testing/TempDir.h"
#include "testing/TestCertificates.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

using namespace chan_test;
using testing_util::CertificateAuthority;
using testing_util::TempDir;

TEST(TsParams, ValuesOfTheParameterText) {
    const std::string tooLong = "SSL[CIPHER=" + std::string(1024, 'c') + "]";
    struct Case {
        std::string text;
        const char* key;
        int size;
        int result;
        const char* value;
    } cases[] = {
        {"SSL[CAFILE=/a,CIPHER=HIGH]", "CIPHER", 64, 0, "HIGH"},
        {"ssl[CAFILE=/a]", "CAFILE", 64, 0, "/a"},
        {"SSL[CAFILE=/a]", "CAPATH", 64, 0, ""},
        {"SSL[]", "CIPHER", 64, 0, ""},
        {"SSL[COLOR=blue]", "CIPHER", 64, -1, nullptr},
        {"SSLX[CIPHER=a]", "CIPHER", 64, -1, nullptr},
        {"SSL CIPHER=a", "CIPHER", 64, -1, nullptr},
        {"SSL[CIPHER=abcd]", "CIPHER", 4, -1, nullptr},
        {tooLong, "CIPHER", 4096, -1, nullptr},
        {"SSL[CIPHER=" + std::string(1023, 'c') + "]", "CIPHER", 4096, 0, nullptr},
    };
    for (const auto& c : cases) {
        char value[4096] = "untouched";
        EXPECT_EQ(getTsParam_(c.text.c_str(), "SSL", c.key, value, c.size), c.result) << c.text.substr(0, 40);
        if (c.result == 0 && c.value) { EXPECT_STREQ(value, c.value) << c.text; }
    }
}

TEST(TsParams, ServerAuthForms) {
    const std::string longName(1024, 'n');
    struct Case {
        std::string value;
        const char* selector;
        int result;
        int mode;
        const char* name;
    } cases[] = {
        {"", nullptr, 0, 0, ""},
        {"none", nullptr, 0, 0, ""},
        {"Host", nullptr, 0, 1, ""},
        {"{svc.example}", "any", 0, 2, "svc.example"},
        {"web{w.example}rud{r.example}", "rud", 0, 2, "r.example"},
        {"web{w.example} rud{r.example}", "web", 0, 2, "w.example"},
        {"web{w.example}rud{r.example}", "other", -1, 0, nullptr},
        {"{a}{b}", nullptr, -1, 0, nullptr},
        {"web{w.example", "web", -1, 0, nullptr},
        {"sometimes", nullptr, -1, 0, nullptr},
        {"{" + longName + "}", nullptr, -1, 0, nullptr},
        {"{" + longName.substr(1) + "}", nullptr, 0, 2, nullptr},
    };
    for (const auto& c : cases) {
        struct serverAuth parsed;
        ASSERT_EQ(parseServerAuth_(c.value.c_str(), c.selector, &parsed), c.result) << c.value.substr(0, 40);
        if (c.result != 0) continue;
        EXPECT_EQ(parsed.mode, c.mode) << c.value;
        if (c.name) { EXPECT_STREQ(parsed.name, c.name) << c.value; }
    }
}

// A CA, a certificate for "host1.example" (PEM and DER) and a server
// context that may be limited to an old protocol version.
class Certificates {
public:
    explicit Certificates(const TempDir& dir) : ca_("Test CA") {
        caFile = dir.file("ca.pem");
        ca_.writeCertificate(caFile);
        ca_.issue("host1.example", {"DNS:host1.example"}, dir.file("host1.pem"), dir.file("host1.key"));
        ca_.issue("host1.example", {"DNS:host1.example"}, dir.file("host1.der"), dir.file("host1.keyder"), true);
        certificate = dir.file("host1.pem");
        key = dir.file("host1.key");
        derCertificate = dir.file("host1.der");
        derKey = dir.file("host1.keyder");
    }
    std::string caFile, certificate, key, derCertificate, derKey;

private:
    CertificateAuthority ca_;
};

TEST(TsParams, ContextsFromTheText) {
    TempDir dir;
    Certificates certs(dir);
    struct Case {
        std::string text;
        int serverSide;
        int rudErrno;  // 0: a context
    } cases[] = {
        {"SSL[CIPHER=,FILETYPE=PEM]", 0, 0},
        {"SSL[FILETYPE=DER2]", 0, 85},
        {"SSL[FILETYPE=PEM,SHAPE=round]", 0, 85},
        {"SSL(CIPHER=)", 0, 85},
        {"SSL[CERTIFICATE=" + certs.derCertificate + ",PRIVATE_KEY=" + certs.derKey + ",FILETYPE=ASN1]", 1, 0},
        {"SSL[CERTIFICATE=" + certs.certificate + ",PRIVATE_KEY=" + certs.key + "]", 1, 0},
        {"SSL[CERTIFICATE=" + certs.certificate + ",FILETYPE=ASN1]", 1, 85},
        {"SSL[SERVER_AUTH=web{a}rud{b}]", 0, 0},
        {"SSL[SERVER_AUTH=web{a]", 0, 85},
    };
    for (const auto& c : cases) {
        rud_errno = 0;
        SSL_CTX* context = parseTransportSecurityParams_(c.text.c_str(), c.serverSide);
        EXPECT_EQ(context != nullptr, c.rudErrno == 0) << c.text;
        EXPECT_EQ(rud_errno, c.rudErrno) << c.text;
        if (context && c.text == "SSL[CIPHER=,FILETYPE=PEM]") {
            EXPECT_EQ(SSL_CTX_get_verify_mode(context), SSL_VERIFY_NONE);
            SSL* ssl = SSL_new(context);
            bool anonymous = false;
            STACK_OF(SSL_CIPHER)* suites = SSL_get_ciphers(ssl);
            for (int i = 0; i < sk_SSL_CIPHER_num(suites); ++i)
                if (SSL_CIPHER_get_auth_nid(sk_SSL_CIPHER_value(suites, i)) == NID_auth_null) anonymous = true;
            EXPECT_FALSE(anonymous) << "the default list names no anonymous suite";
            SSL_free(ssl);
        }
        if (context) SSL_CTX_free(context);
    }
}

// One handshake of chanSSLConnect against a server with the host1
// certificate; maxVersion limits the server's protocol.
int handshake(const Certificates& certs, const std::string& parameters, const char* hostNames, int maxVersion = 0) {
    SSL_CTX* serverContext = SSL_CTX_new(TLS_server_method());
    if (maxVersion) {
        SSL_CTX_set_security_level(serverContext, 0);
        SSL_CTX_set_cipher_list(serverContext, "DEFAULT:@SECLEVEL=0");
        SSL_CTX_set_min_proto_version(serverContext, 0);
        SSL_CTX_set_max_proto_version(serverContext, maxVersion);
    }
    SSL_CTX_use_certificate_file(serverContext, certs.certificate.c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(serverContext, certs.key.c_str(), SSL_FILETYPE_PEM);
    Listener listener;
    listenLoopback(listener);
    Peer server([&] {
        int conn = accept(listener.fd, nullptr, nullptr);
        if (conn < 0) return;
        SSL* ssl = SSL_new(serverContext);
        SSL_set_fd(ssl, conn);
        SSL_accept(ssl);
        SSL_shutdown(ssl);
        SSL_free(ssl);
        close(conn);
    });
    SSL_CTX* context = parseTransportSecurityParams_(parameters.c_str(), 0);
    EXPECT_NE(context, nullptr) << parameters;
    int result = -2;
    int sock = connectLoopback(listener.port);
    if (context) {
        SSL* ssl = nullptr;
        result = chanSSLConnect(context, &ssl, parameters.c_str(), "rud", hostNames, sock, 10000);
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        SSL_CTX_free(context);
    }
    close(sock);
    server.join();
    SSL_CTX_free(serverContext);
    return result;
}

TEST(TsParams, ServerCheckThroughTheHandshake) {
    TempDir dir;
    Certificates certs(dir);
    const std::string ca = "SSL[CAFILE=" + certs.caFile + ",SERVER_AUTH=";
    const int AUTHENTICATION_FAILED = 84;
    struct Case {
        std::string parameters;
        const char* hostNames;
        bool connects;
    } cases[] = {
        {ca + "HOST]", "host1", true},
        {ca + "HOST]", "host0 host1.example", true},
        {ca + "HOST]", "host2", false},
        {ca + "{host1.example}]", "anything", true},
        {ca + "{host1}]", "host1", false},
        {ca + "web{nobody.example}rud{host1.example}]", "anything", true},
        {ca + "rud{nobody.example}web{host1.example}]", "anything", false},
        {"SSL[SERVER_AUTH=NONE]", "host2", true},
    };
    for (const auto& c : cases) {
        rud_errno = 0;
        const int result = handshake(certs, c.parameters, c.hostNames);
        EXPECT_EQ(result >= 0, c.connects) << c.parameters << " / " << c.hostNames << " rud_errno " << rud_errno;
        if (!c.connects) { EXPECT_EQ(AUTHENTICATION_FAILED, rud_errno) << c.parameters << " / " << c.hostNames; }
    }
}

TEST(TsParams, OldProtocolPeerIsRefused) {
    TempDir dir;
    Certificates certs(dir);
    EXPECT_LT(handshake(certs, "SSL[SERVER_AUTH=NONE]", "host1", TLS1_1_VERSION), 0);
    EXPECT_GE(handshake(certs, "SSL[SERVER_AUTH=NONE]", "host1", TLS1_2_VERSION), 0);
}

}  // namespace
