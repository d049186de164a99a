#include "messaging/ssldrv/SslContexts.h"

#include "messaging/ssldrv/OpenSslErrors.h"
#include "base/VorLogger.h"
#include "common/net/TlsPolicy.h"
#include "common/net/crv_net.h"

#include <log4cxx/logger.h>

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <unistd.h>

namespace tranzoSslTcpDrv {

namespace {

VOR_LOGGER(sslContextsLogger, "tranzodrv.ssl")

const char* const kKeys[] = {"CIPHER",      "FILETYPE", "CERTIFICATE", "PRIVATE_KEY", "CAFILE",
                             "CAPATH",      "SERVER_AUTH", "CLIENT_AUTH", nullptr};
const crv_optionSpec kSpec = {"SSL", kKeys};


// An encrypted private key is refused instead of asking for its password on
// the terminal.
int noPassword(char*, int, int, void*) { return 0; }

bool isAddressLiteral(const std::string& host) {
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

std::string localHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof(name) - 1) != 0) return std::string();
    return name;
}

// Reads the keys of the driver argument.
class ArgumentReader {
public:
    explicit ArgumentReader(const char* argument) : argument_(argument) {}
    // The whole argument: well formed and only known keys.
    bool wellFormed() const { return crv_parseOptionString(argument_, &kSpec, nullptr, nullptr, 0) == 0; }
    // The key's value ("" when absent); false when malformed.
    bool read(const char* key, std::string& value) const {
        char buffer[PATH_MAX + 1];
        if (crv_parseOptionString(argument_, &kSpec, key, buffer, sizeof(buffer)) != 0) return false;
        value = buffer;
        return true;
    }
    std::string formatText() const {
        return std::string("Driver argument parameter's format incorrect : '") + (argument_ ? argument_ : "") + "'.";
    }

private:
    const char* argument_;
};

// "<what> '<subject>' : <the latest OpenSSL error>"; the queue is emptied.
std::string openSslFailure(const char* what, const std::string& subject) {
    std::string text = std::string(what) + " '" + subject + "' : " + latestOpenSslError();
    ERR_clear_error();
    return text;
}

// The names of a host list, separated by blanks or ";".
std::vector<std::string> splitNames(const char* list) {
    std::vector<std::string> names;
    std::string current;
    for (const char* p = list;; ++p) {
        if (*p == '\0' || *p == ' ' || *p == ';') {
            if (!current.empty()) names.push_back(current);
            current.clear();
            if (*p == '\0') break;
        } else {
            current += *p;
        }
    }
    return names;
}

}  // namespace

SslContexts::~SslContexts() {
    SSL_CTX_free(server_);
    SSL_CTX_free(client_);
}

bool SslContexts::create() {
    server_ = SSL_CTX_new(TLS_method());
    client_ = SSL_CTX_new(TLS_method());
    return server_ && client_;
}

int32_t SslContexts::configure(const char* argument, std::string& errorText) {
    auto fail = [&errorText](int32_t code, const std::string& text) {
        errorText = text;
        ERR_clear_error();
        return code;
    };
    ERR_clear_error();
    // The system once asked for SSL 3.0 with every option bit set and made
    // 1024-bit DH parameters from DSA ones for each acceptor; OpenSSL 3 has
    // no SSL 3.0 and such parameters are too weak. So: TLS 1.2 and later
    // only, every work-around of SSL_OP_ALL, no compression, DH and ECDHE
    // parameters chosen by OpenSSL, partial writes with a moving buffer for
    // the non-blocking stream, read-ahead for fewer system calls.
    for (SSL_CTX* ctx : {server_, client_}) {
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_options(ctx, SSL_OP_ALL | SSL_OP_NO_COMPRESSION);
        SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_CTX_set_dh_auto(ctx, 1);
        SSL_CTX_set_read_ahead(ctx, 1);
        SSL_CTX_set_default_passwd_cb(ctx, &noPassword);
    }
    // Clients never resume a session: no tickets to send.
    SSL_CTX_set_num_tickets(server_, 0);

    ArgumentReader args(argument);
    std::string cipher, fileType, certificate, privateKey, caFile, caPath, serverAuth;

    // A key outside the table, or a broken pair anywhere, is a format error
    // of the argument as a whole.
    if (!args.wellFormed() || !args.read("CIPHER", cipher)) return fail(SETUP_ARGUMENT, args.formatText());
    // Without CIPHER: the stack's forward-secret suites only.
    const char* list = cipher.empty() ? tlspolicy::FORWARD_SECRET_CIPHERS : cipher.c_str();
    if (SSL_CTX_set_cipher_list(server_, list) != 1 || SSL_CTX_set_cipher_list(client_, list) != 1)
        return fail(SETUP_ARGUMENT, openSslFailure("Error setting cipher list as", list));

    if (!args.read("FILETYPE", fileType)) return fail(SETUP_ARGUMENT, args.formatText());
    int type = fileType == "ASN1" ? SSL_FILETYPE_ASN1 : SSL_FILETYPE_PEM;

    if (!args.read("CERTIFICATE", certificate)) return fail(SETUP_CERTIFICATE, args.formatText());
    if (!certificate.empty()) {
        for (SSL_CTX* ctx : {server_, client_}) {
            // A PEM file may carry the certificate's chain behind it.
            int ok = type == SSL_FILETYPE_PEM ? SSL_CTX_use_certificate_chain_file(ctx, certificate.c_str())
                                              : SSL_CTX_use_certificate_file(ctx, certificate.c_str(), type);
            if (ok != 1)
                return fail(SETUP_CERTIFICATE,
                            openSslFailure("Error setting SSL sertificate from file", certificate));
        }
        // Named at start, not found out from the peers' refusals later.
        const std::string problem = tlspolicy::certificateValidityProblem(server_);
        if (!problem.empty())
            LOG4CXX_WARN(sslContextsLogger(), "The certificate " << certificate << " " << problem
                                                                 << ": peers that check it refuse the connection.");
    }

    if (!args.read("PRIVATE_KEY", privateKey)) return fail(SETUP_PRIVATE_KEY, args.formatText());
    if (!privateKey.empty()) {
        for (SSL_CTX* ctx : {server_, client_})
            if (SSL_CTX_use_PrivateKey_file(ctx, privateKey.c_str(), type) != 1)
                return fail(SETUP_PRIVATE_KEY,
                            openSslFailure("Error setting SSL private key from file", privateKey));
    }

    if (!args.read("CAFILE", caFile)) return fail(SETUP_TRUSTED_CA, args.formatText());
    bool haveCa = false;
    if (!caFile.empty()) {
        if (!args.read("CAPATH", caPath)) return fail(SETUP_TRUSTED_CA, args.formatText());
        if (SSL_CTX_load_verify_locations(client_, caFile.c_str(), caPath.empty() ? nullptr : caPath.c_str()) != 1)
            return fail(SETUP_TRUSTED_CA, openSslFailure("Error setting SSL trusted CA from file", caFile));
        haveCa = true;
    }

    if (!args.read("SERVER_AUTH", serverAuth)) return fail(SETUP_TRUSTED_CA, args.formatText());
    auth_ = AUTH_NONE;
    peerNames_.clear();
    if (!serverAuth.empty()) {
        crv_hostList hosts;
        std::string own = localHostName();
        // A value the host-list parser refuses is a set-up error: read as
        // "no check" it would turn the check off silently.
        if (crv_parseHostList(serverAuth.c_str(), own.empty() ? nullptr : own.c_str(), &hosts) != 0)
            return fail(SETUP_TRUSTED_CA, args.formatText());
        if (hosts.type == CRV_HOSTLIST_LIST) {
            peerNames_ = splitNames(hosts.list);
            if (peerNames_.empty()) return fail(SETUP_TRUSTED_CA, args.formatText());
        }
        if (hosts.type != CRV_HOSTLIST_NONE) {
            if (!haveCa) return fail(SETUP_TRUSTED_CA, "SSL Error: Client does not have trusted CA file.");
            auth_ = hosts.type == CRV_HOSTLIST_HOST ? AUTH_HOST : AUTH_LIST;
            SSL_CTX_set_verify(client_, SSL_VERIFY_PEER, nullptr);
        }
    }

    // Mutual TLS: the server asks every client for its certificate and
    // verifies it against the same trusted CAs.
    std::string clientAuth;
    if (!args.read("CLIENT_AUTH", clientAuth)) return fail(SETUP_TRUSTED_CA, args.formatText());
    if (clientAuth == "REQUIRE") {
        if (!haveCa) return fail(SETUP_TRUSTED_CA, "SSL Error: Server does not have trusted CA file.");
        if (SSL_CTX_load_verify_locations(server_, caFile.c_str(), caPath.empty() ? nullptr : caPath.c_str()) != 1)
            return fail(SETUP_TRUSTED_CA, openSslFailure("Error setting SSL trusted CA from file", caFile));
        STACK_OF(X509_NAME)* names = SSL_load_client_CA_file(caFile.c_str());
        if (names) SSL_CTX_set_client_CA_list(server_, names);
        SSL_CTX_set_verify(server_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    } else if (!clientAuth.empty() && clientAuth != "NONE") {
        return fail(SETUP_TRUSTED_CA, args.formatText());
    }

    // OpenSSL 3 seeds itself from the system; this only makes sure it did.
    if (RAND_status() != 1) {
        RAND_poll();
        if (RAND_status() != 1)
            return fail(SETUP_RANDOM, std::string("Can not set SSL random seed") + " : " +
                                          "please provide a rnd file in SSL_RAND_FILE environment variable.");
    }
    ERR_clear_error();
    return 0;
}

SSL* SslContexts::newSession(bool accepted, const std::string& peerHost) const {
    ERR_clear_error();
    SSL* ssl = SSL_new(accepted ? server_ : client_);
    if (!ssl) {
        ERR_clear_error();
        errno = ENOMEM;
        return nullptr;
    }
    if (accepted) {
        SSL_set_accept_state(ssl);
        return ssl;
    }
    SSL_set_connect_state(ssl);
    bool ok = true;
    if (auth_ == AUTH_HOST) {
        // The certificate must name the host the connection went to: its
        // address for an address literal, else its name.
        X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        if (peerHost.empty())
            ok = false;
        else if (isAddressLiteral(peerHost))
            ok = X509_VERIFY_PARAM_set1_ip_asc(param, peerHost.c_str()) == 1;
        else
            ok = SSL_set1_host(ssl, peerHost.c_str()) == 1;
    } else if (auth_ == AUTH_LIST) {
        X509_VERIFY_PARAM_set_hostflags(SSL_get0_param(ssl), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        for (size_t i = 0; ok && i < peerNames_.size(); ++i)
            ok = (i == 0 ? SSL_set1_host(ssl, peerNames_[i].c_str()) : SSL_add1_host(ssl, peerNames_[i].c_str())) == 1;
    }
    if (!ok) {
        ERR_clear_error();
        SSL_free(ssl);
        errno = EINVAL;
        return nullptr;
    }
    return ssl;
}

}  // namespace tranzoSslTcpDrv
