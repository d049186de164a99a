// Transport-security parameters: the TLS context of a client and the check
// of the server's certificate.
#include "tls_params.h"

#include "qrt_log.h"
#include "rud_log.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace {

// Only suites that authenticate the server by certificate.
const char* const kDefaultCiphers = "DEFAULT:!aNULL:!eNULL";
// A longer value makes the whole text malformed; it is not cut.
const size_t kMaxValue = 1023;

// Keys are compared exactly, in upper case and without trimming, so an unknown or misspelled key
// fails the parse instead of being ignored.
const char* const kKeys[] = {"CERTIFICATE", "PRIVATE_KEY", "SERVER_AUTH", "CAFILE", "CAPATH", "FILETYPE", "CIPHER"};

typedef std::map<std::string, std::string> Entries;

bool knownKey(const std::string& key) {
    for (const char* k : kKeys)
        if (key == k) return true;
    return false;
}

// "SSL[KEY=value,...]" into its entries; false when malformed.
bool parseEntries(const char* text, Entries& entries) {
    // Only this prefix ignores case. On a false return the entries may be partly filled, so
    // callers drop them.
    if (!text || strncasecmp(text, "SSL[", 4) != 0) return false;
    std::string body(text + 4);
    if (body.empty() || body.back() != ']') return false;
    body.pop_back();
    // "SSL[]" is valid and leaves every key at its default.
    if (body.empty()) return true;
    size_t start = 0;
    for (;;) {
        // The last entry has no comma after it, so npos is brought down to the body's size. A
        // trailing comma leaves one more, empty entry, which fails below for want of "=".
        const size_t end = std::min(body.find(',', start), body.size());
        const std::string entry = body.substr(start, end - start);
        // The first "=" splits the entry, so a value may itself contain "=", but never a comma.
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) return false;
        const std::string key = entry.substr(0, equals);
        const std::string value = entry.substr(equals + 1);
        if (!knownKey(key) || value.size() > kMaxValue) return false;
        // A repeated key keeps its last value.
        entries[key] = value;
        if (end == body.size()) return true;
        start = end + 1;
    }
}

// A missing key and a key with an empty value look the same to callers: both mean the default.
std::string valueOf(const Entries& entries, const char* key) {
    Entries::const_iterator found = entries.find(key);
    return found == entries.end() ? std::string() : found->second;
}

// AUTH_BAD is kept apart from AUTH_NONE so that a mistyped SERVER_AUTH is refused and does not
// silently turn the check off.
enum AuthKind { AUTH_NONE, AUTH_HOST, AUTH_NAME, AUTH_BAD };

AuthKind authKind(const std::string& value, std::string& name) {
    if (value.empty() || strcasecmp(value.c_str(), "NONE") == 0) return AUTH_NONE;
    if (strcasecmp(value.c_str(), "HOST") == 0) return AUTH_HOST;
    // The first brace after the opening one must be the last character, which rules out inner
    // braces. "{srv}" has size 5, the search from 1 finds 4, and the name is the three characters
    // from 1. "{}" is too short and ends as AUTH_BAD.
    if (value.size() > 2 && value.front() == '{' && value.back() == '}' &&
        value.find_first_of("{}", 1) == value.size() - 1) {
        name = value.substr(1, value.size() - 2);
        return AUTH_NAME;
    }
    return AUTH_BAD;
}

// Takes over the context, which may be null, and frees it with all that was loaded into it, so
// each error path is a single return.
SSL_CTX* fail(SSL_CTX* context, int error) {
    if (context) SSL_CTX_free(context);
    rud_errno = error;
    return nullptr;
}

// Equal ignoring case up to the shorter one's length, and each ends there
// or at a ".": a short name matches its full form.
bool namesMatch(const char* a, size_t lengthA, const char* b, size_t lengthB) {
    const size_t shorter = lengthA < lengthB ? lengthA : lengthB;
    // An empty name matches nothing. "db" and "db.example" agree over two characters and the
    // longer goes on with ".", so they match; "db" and "db1" do not.
    if (shorter == 0 || strncasecmp(a, b, shorter) != 0) return false;
    const bool endA = shorter == lengthA || a[shorter] == '.';
    const bool endB = shorter == lengthB || b[shorter] == '.';
    return endA && endB;
}

// Walks the blank-separated list without copying; the names are passed by length because they are
// not terminated. A null or empty list matches nothing.
bool hostMatches(const char* commonName, const char* hostNames) {
    if (!hostNames) return false;
    const size_t nameLength = std::strlen(commonName);
    const char* cursor = hostNames;
    while (*cursor) {
        while (*cursor == ' ' || *cursor == '\t') ++cursor;
        const char* end = cursor;
        while (*end && *end != ' ' && *end != '\t') ++end;
        if (end > cursor && namesMatch(commonName, nameLength, cursor, static_cast<size_t>(end - cursor)))
            return true;
        cursor = end;
    }
    return false;
}

}  // namespace

extern "C" SSL_CTX* parseTransportSecurityParams_(const char* parameters, int serverSide) {
    Entries entries;
    if (!parseEntries(parameters, entries)) return fail(nullptr, 85);
    // Any TLS version from 1.2 on; the SSL 3.0 method the system first used
    // is long broken and refused.
    SSL_CTX* context = SSL_CTX_new(serverSide ? TLS_server_method() : TLS_method());
    if (!context) return fail(nullptr, 2);
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_ALL | SSL_OP_NO_COMPRESSION);

    // This list governs the suites up to TLS 1.2; OpenSSL configures the TLS 1.3 suites
    // separately. Error 86 is kept for the built-in list, while a bad configured one counts as bad
    // parameters, 85.
    const std::string cipher = valueOf(entries, "CIPHER");
    if (cipher.empty()) {
        if (SSL_CTX_set_cipher_list(context, kDefaultCiphers) != 1) return fail(context, 86);
    } else if (SSL_CTX_set_cipher_list(context, cipher.c_str()) != 1) {
        return fail(context, 85);
    }

    // Applies to the certificate and the key alike, and is compared with case; OpenSSL reads the
    // CA file as PEM regardless.
    const std::string fileType = valueOf(entries, "FILETYPE");
    int type;
    if (fileType.empty() || fileType == "PEM")
        type = SSL_FILETYPE_PEM;
    else if (fileType == "ASN1")
        type = SSL_FILETYPE_ASN1;
    else
        return fail(context, 85);

    const std::string certificate = valueOf(entries, "CERTIFICATE");
    if (!certificate.empty() && SSL_CTX_use_certificate_file(context, certificate.c_str(), type) != 1)
        return fail(context, 85);
    const std::string key = valueOf(entries, "PRIVATE_KEY");
    if (!key.empty() && SSL_CTX_use_PrivateKey_file(context, key.c_str(), type) != 1) return fail(context, 85);
    const std::string caFile = valueOf(entries, "CAFILE");
    const std::string caPath = valueOf(entries, "CAPATH");
    // OpenSSL fails when both locations are null, so the call is skipped then. No default CA store
    // is loaded in its place.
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
        // Loading files can leave entries in the thread's OpenSSL error queue even on success, and
        // SSL_get_error would later take them for a failure of the connection.
        ERR_clear_error();
        return context;
    }

    std::string expected;
    // Only the kind matters here. HOST and {name} both take the default branch, which has the
    // handshake verify the chain; the name itself is compared later by checkServerAuth_.
    switch (authKind(valueOf(entries, "SERVER_AUTH"), expected)) {
    case AUTH_BAD:
        return fail(context, 85);
    case AUTH_NONE:
        SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
        break;
    default:
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        break;
    }
    ERR_clear_error();
    return context;
}

extern "C" int checkServerAuth_(SSL* connection, const char* parameters, const char* selector,
                                const char* hostNames) {
    (void)selector;
    // Reads back the mode set when the context was built; without verification the parameters are
    // not even parsed.
    if (SSL_get_verify_mode(connection) == SSL_VERIFY_NONE) return 0;
    Entries entries;
    if (!parseEntries(parameters, entries)) return -1;
    std::string expected;
    const AuthKind kind = authKind(valueOf(entries, "SERVER_AUTH"), expected);
    if (kind == AUTH_BAD) return -1;
    if (kind == AUTH_NONE) return 0;
    // The result is also X509_V_OK when the peer sent no certificate, so the null test below is
    // needed as well.
    if (SSL_get_verify_result(connection) != X509_V_OK) return -1;
    // This call returns a reference of our own, released once the common name has been copied out.
    X509* certificate = SSL_get1_peer_certificate(connection);
    if (!certificate) return -1;
    char commonName[256] = "";
    int length = X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, commonName,
                                           sizeof(commonName));
    X509_free(certificate);
    // Negative when the subject has no common name. A longer name is cut to 255 characters.
    if (length < 0) return -1;
    if (kind == AUTH_HOST) return hostMatches(commonName, hostNames) ? 0 : -1;
    // Unlike HOST, this compares the whole name and with case.
    return expected == commonName ? 0 : -1;
}
