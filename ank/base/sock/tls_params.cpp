// Transport-security parameters: the parameter text, the TLS contexts of a
// client and a server, and the check of the server's certificate.
#include "ank/base/sock/tls_params.h"

#include "common/net/TlsPolicy.h"
#include "ank/base/ns/hostfile.h"
#include "ank/base/log/qrt_log.h"
#include "ank/base/rud/rud_log.h"

#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <strings.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

// The default cipher list: a setting of its own whose value names no
// anonymous suite.
const int kValueSize = 1024;

const char* const kKeys[] = {"CERTIFICATE", "PRIVATE_KEY", "SERVER_AUTH", "CAFILE", "CAPATH", "FILETYPE", "CIPHER"};

bool knownKey(const std::string& key) {
    for (const char* k : kKeys)
        if (key == k) return true;
    return false;
}

volatile int g_lockMade = 0;
pthread_mutex_t g_setUpLock;
bool g_setUpDone = false;

// Once per process: the library, its texts, the lock functions and some
// time mixed into the random generator.
void setUpOnce() {
    initLibLock_(&g_lockMade, &g_setUpLock);
    pthread_mutex_lock(&g_setUpLock);
    if (!g_setUpDone) {
        OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
        sslLocksInit_();
        uint32_t now = static_cast<uint32_t>(std::time(nullptr));
        RAND_add(&now, sizeof(now), 0.0);
        g_setUpDone = true;
    }
    pthread_mutex_unlock(&g_setUpLock);
}

SSL_CTX* fail(SSL_CTX* context, int error) {
    if (context) SSL_CTX_free(context);
    rud_errno = error;
    return nullptr;
}

std::string param(const char* parameters, const char* key) {
    char value[kValueSize];
    return getTsParam_(parameters, "SSL", key, value, sizeof(value)) == 0 ? value : std::string();
}

// Every key of the text is one of the seven and every value fits.
bool wellFormed(const char* parameters) {
    char value[kValueSize];
    return getTsParam_(parameters, "SSL", "CIPHER", value, sizeof(value)) == 0;
}

bool hostMatches(const char* commonName, const char* hostNames) {
    if (!hostNames) return false;
    const char* cursor = hostNames;
    while (*cursor) {
        while (*cursor == ' ' || *cursor == '\t') ++cursor;
        const char* end = cursor;
        while (*end && *end != ' ' && *end != '\t') ++end;
        if (end > cursor && hostNamesMatch_(commonName, std::string(cursor, end).c_str())) return true;
        cursor = end;
    }
    return false;
}

// "{name}" alone, or groups "<selector>{name}" one after another; chosen
// gets the name alone or that of the selector's first group ("" when no
// group has it). false for another shape or a name over 1023 characters.
bool parseNameGroups(const char* value, const char* selector, std::string& chosen) {
    chosen.clear();
    bool haveChoice = false;
    const char* p = value;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        const char* open = std::strchr(p, '{');
        const char* close = open ? std::strchr(open + 1, '}') : nullptr;
        if (!open || !close || std::memchr(open + 1, '{', static_cast<size_t>(close - open - 1))) return false;
        const std::string groupSelector(p, open);
        const std::string name(open + 1, close);
        if (name.empty() || name.size() > 1023) return false;
        if (groupSelector.empty()) {
            if (p != value || close[1] != '\0') return false;  // a bare name only alone
            chosen = name;
            return true;
        }
        if (selector && groupSelector == selector && !haveChoice) {
            chosen = name;
            haveChoice = true;
        }
        p = close + 1;
    }
    return true;
}

}  // namespace

extern "C" int getTsParam_(const char* parameters, const char* format, const char* key, char* value, int size) {
    if (!parameters || !format || !key || !value || size <= 0) return -1;
    const size_t prefix = std::strlen(format);
    if (strncasecmp(parameters, format, prefix) != 0 || parameters[prefix] != '[') return -1;
    std::string body(parameters + prefix + 1);
    if (body.empty() || body.back() != ']') return -1;
    body.pop_back();
    std::string found;
    size_t start = 0;
    while (!body.empty() && start <= body.size()) {
        size_t end = body.find(',', start);
        if (end == std::string::npos) end = body.size();
        const std::string entry = body.substr(start, end - start);
        const size_t equals = entry.find('=');
        if (equals == std::string::npos || !knownKey(entry.substr(0, equals))) return -1;
        if (entry.compare(0, equals, key) == 0) found = entry.substr(equals + 1);
        start = end + 1;
    }
    if (found.size() + 1 > static_cast<size_t>(size) || found.size() + 1 > static_cast<size_t>(kValueSize)) return -1;
    std::memcpy(value, found.c_str(), found.size() + 1);
    return 0;
}

extern "C" int parseServerAuth_(const char* value, const char* selector, struct serverAuth* result) {
    if (!result) return -1;
    result->name[0] = '\0';
    if (!value || !*value || strcasecmp(value, "NONE") == 0) {
        result->mode = 0;
        return 0;
    }
    if (strcasecmp(value, "HOST") == 0) {
        result->mode = 1;
        return 0;
    }
    std::string chosen;
    if (!parseNameGroups(value, selector, chosen) || chosen.empty()) return -1;
    result->mode = 2;
    std::memcpy(result->name, chosen.c_str(), chosen.size() + 1);
    return 0;
}

extern "C" int sslLocksInit_(void) { return 0; }
extern "C" void sslLocksFree_(void) {}
extern "C" void sslLockCallback_(int mode, int lockNumber) {
    (void)mode;
    (void)lockNumber;
}

extern "C" SSL_CTX* parseTransportSecurityParams_(const char* parameters, int serverSide) {
    setUpOnce();
    if (!wellFormed(parameters)) return fail(nullptr, 85);
    // TLS from 1.2 on: the SSL 3.0 method the system first used is long
    // broken and refused.
    SSL_CTX* context = SSL_CTX_new(serverSide ? TLS_server_method() : TLS_client_method());
    if (!context) return fail(nullptr, 2);
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_ALL | SSL_OP_NO_COMPRESSION);

    const std::string cipher = param(parameters, "CIPHER");
    if (cipher.empty()) {
        // Without CIPHER: the stack's forward-secret suites only.
        if (SSL_CTX_set_cipher_list(context, tlspolicy::FORWARD_SECRET_CIPHERS) != 1) return fail(context, 86);
    } else if (SSL_CTX_set_cipher_list(context, cipher.c_str()) != 1) {
        return fail(context, 85);
    }

    const std::string fileType = param(parameters, "FILETYPE");
    int type;
    if (fileType.empty() || fileType == "PEM")
        type = SSL_FILETYPE_PEM;
    else if (fileType == "ASN1")
        type = SSL_FILETYPE_ASN1;
    else
        return fail(context, 85);

    const std::string certificate = param(parameters, "CERTIFICATE");
    if (!certificate.empty() && SSL_CTX_use_certificate_file(context, certificate.c_str(), type) != 1)
        return fail(context, 85);
    const std::string key = param(parameters, "PRIVATE_KEY");
    if (!key.empty() && SSL_CTX_use_PrivateKey_file(context, key.c_str(), type) != 1) return fail(context, 85);
    const std::string caFile = param(parameters, "CAFILE");
    const std::string caPath = param(parameters, "CAPATH");
    if ((!caFile.empty() || !caPath.empty()) &&
        SSL_CTX_load_verify_locations(context, caFile.empty() ? nullptr : caFile.c_str(),
                                      caPath.empty() ? nullptr : caPath.c_str()) != 1)
        return fail(context, 85);

    if (serverSide) {
        // A key that does not belong to the certificate would fail every
        // handshake later: refused here as a configuration error.
        if (!certificate.empty() && !key.empty() && SSL_CTX_check_private_key(context) != 1)
            return fail(context, 85);
        // Key-exchange parameters chosen by the library: the 1024-bit
        // parameters made from DSA ones are below what the system's
        // security level accepts.
        SSL_CTX_set_dh_auto(context, 1);
        ERR_clear_error();
        return context;
    }

    const std::string auth = param(parameters, "SERVER_AUTH");
    if (!auth.empty() && strcasecmp(auth.c_str(), "NONE") != 0) {
        // The syntax only: the selector is the caller's at connection time.
        std::string name;
        if (strcasecmp(auth.c_str(), "HOST") != 0 && !parseNameGroups(auth.c_str(), nullptr, name))
            return fail(context, 85);
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    } else {
        SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    }
    ERR_clear_error();
    return context;
}

extern "C" int checkServerAuth_(SSL* connection, const char* parameters, const char* selector,
                                const char* hostNames) {
    if (SSL_get_verify_mode(connection) == SSL_VERIFY_NONE) return 0;
    struct serverAuth expected;
    if (parseServerAuth_(param(parameters, "SERVER_AUTH").c_str(), selector, &expected) < 0) return -1;
    if (SSL_get_verify_result(connection) != X509_V_OK) return -1;
    X509* certificate = SSL_get1_peer_certificate(connection);
    if (!certificate) return -1;
    char commonName[256] = "";
    int length = X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, commonName,
                                           sizeof(commonName));
    X509_free(certificate);
    if (length < 0) return -1;
    switch (expected.mode) {
    case 1:
        return hostMatches(commonName, hostNames) ? 0 : -1;
    case 2:
        return std::strcmp(expected.name, commonName) == 0 ? 0 : -1;
    default:
        return 0;
    }
}
