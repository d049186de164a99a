// The SSL driver's set-up from its argument, the factory's answers and the
// driver's error texts.
#include "messaging/ssldrv/tests/SslTestSupport.h"
#include "testing/LogCollector.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <cerrno>

using namespace ssltest;

namespace {

const TestPki& sslSetupTestPki() { return TestPki::instance(); }

// The server key again, encrypted with a password.
std::string encryptedServerKey() {
    // The encrypted copy goes into the shared test directory under a fixed name, so a further call
    // would overwrite it rather than add a file.
    const std::string path = sslSetupTestPki().dir.file("server-key-encrypted.pem");
    FILE* in = std::fopen(sslSetupTestPki().serverKey.c_str(), "r");
    // The key has to be decoded into an EVP_PKEY first, because PEM_write_PrivateKey encrypts a
    // key object and not PEM text. The object belongs to this function, which frees it once the
    // copy is written.
    EVP_PKEY* key = PEM_read_PrivateKey(in, nullptr, nullptr, nullptr);
    std::fclose(in);
    FILE* out = std::fopen(path.c_str(), "w");
    const char* password = "secret";
    // With neither a key string nor a callback, OpenSSL takes the last argument as a
    // null-terminated passphrase, so writing never prompts. The cast is there because that
    // parameter is a plain void pointer.
    PEM_write_PrivateKey(out, key, EVP_aes_256_cbc(), nullptr, 0, nullptr, const_cast<char*>(password));
    std::fclose(out);
    EVP_PKEY_free(key);
    return path;
}

// The expected text quotes the whole argument, not just the part that was refused. Cases with
// codes 5, 1 and 3 all use it.
std::string formatText(const std::string& argument) {
    return "Driver argument parameter's format incorrect : '" + argument + "'.";
}

// What one start of the driver left behind, held as copies so that a test can check it after the
// driver and its logger are gone.
struct Outcome {
    int32_t result = 0;
    int errnoAfter = 0;
    std::string text;
    bool workersRun = false;
    std::vector<std::string> logged;
};

// Creates a driver through the factory, reads its state and destroys it again. A driver is
// expected even when the result is not 0, since that object supplies the text of the failure.
Outcome makeWith(const char* argument, int32_t threads = 2) {
    drvtest::CaptureLogger logger;
    tranzodrv::Driver* driver = nullptr;
    Outcome out;
    // Cleared first, and read straight after the factory returns, so that the value kept comes
    // from this start and not from an earlier or later call.
    errno = 0;
    out.result = tranzo::createDriver(&driver, threads, &logger, "TCPIPv4SSL", argument);
    out.errnoAfter = errno;
    EXPECT_NE(nullptr, driver) << (argument ? argument : "(null)");
    if (!driver) return out;
    auto* ssl = dynamic_cast<tranzoSslTcpDrv::TcpDriver*>(driver);
    EXPECT_NE(nullptr, ssl);
    out.text = driver->strerror(out.result);
    // The running count is compared with the driver's own threadCount() and not with the threads
    // parameter, because one test passes 0 there. If the cast gave null, the result is simply
    // false.
    out.workersRun = ssl && ssl->initialised() && ssl->runningWorkers() == ssl->threadCount();
    // Taken before destroy(), so lines logged while the driver shuts down are not among them.
    out.logged = logger.linesContaining("");
    driver->destroy();
    return out;
}

}  // namespace

TEST(SslSetupTest, ANullArgumentAndWellFormedArgumentsStartTheWorkers) {
    Outcome null = makeWith(nullptr, 0);
    EXPECT_EQ(0, null.result);
    EXPECT_TRUE(null.workersRun);

    // The prefix may be lower case and the list may be empty. "CIPHER=" with nothing after it is
    // accepted, while "CIPHER" without the equals sign is a format error in the next test. HOST
    // and REQUIRE come with a CAFILE here because they fail with code 3 without one.
    const std::vector<std::string> good = {
        "SSL[CIPHER=,FILETYPE=PEM]",
        "ssl[]",
        serverArgument(sslSetupTestPki().serverCert, sslSetupTestPki().serverKey),
        serverArgument(sslSetupTestPki().serverDerCert, sslSetupTestPki().serverDerKey, "FILETYPE=ASN1"),
        serverArgument(sslSetupTestPki().serverCert, sslSetupTestPki().serverKey, "CIPHER=ECDHE-RSA-AES128-GCM-SHA256"),
        "SSL[CAFILE=" + sslSetupTestPki().caFile + ",SERVER_AUTH=HOST]",
        "SSL[CAFILE=" + sslSetupTestPki().caFile + ",CAPATH=" + sslSetupTestPki().dir.path() + ",SERVER_AUTH={localhost}]",
        "SSL[CAFILE=" + sslSetupTestPki().caFile + ",SERVER_AUTH=NONE]",
        serverArgument(sslSetupTestPki().serverCert, sslSetupTestPki().serverKey, "CAFILE=" + sslSetupTestPki().caFile + ",CLIENT_AUTH=REQUIRE"),
        "SSL[CLIENT_AUTH=NONE]",
    };
    for (const std::string& argument : good) {
        Outcome out = makeWith(argument.c_str());
        EXPECT_EQ(0, out.result) << argument << ": " << out.text;
        EXPECT_TRUE(out.workersRun) << argument;
    }
}

// The code tells which step failed: 5 for the argument's format or the cipher list, 1 for the
// certificate, 2 for the private key, 3 for the trusted CA and the peer checks. A format text can
// come with a code other than 5, as the 5000-character file name does with 1.
TEST(SslSetupTest, EachSetUpFailureHasItsCodeAndTextAndStartsNoWorker) {
    const std::string missing = sslSetupTestPki().dir.file("no-such-file.pem");
    const std::string longValue(5000, 'x');
    const std::string encrypted = encryptedServerKey();
    struct Case {
        std::string argument;
        int32_t code;
        std::string text;  // the whole text, or its beginning when prefix
        bool prefix;
    };
    // Cases marked as prefix end in OpenSSL's own error string, so only the part up to "error:" is
    // compared. The others must match to the last character.
    const std::vector<Case> cases = {
        // An unknown key anywhere is a format error of the whole argument.
        {"SSL[CIPHER=HIGH,FILETYPE=PEM,VERIFY=1]", 5, formatText("SSL[CIPHER=HIGH,FILETYPE=PEM,VERIFY=1]"), false},
        {serverArgument(sslSetupTestPki().serverCert, sslSetupTestPki().serverKey, "VERIFY=1"), 5,
         formatText(serverArgument(sslSetupTestPki().serverCert, sslSetupTestPki().serverKey, "VERIFY=1")), false},
        {"TLS[CIPHER=HIGH]", 5, formatText("TLS[CIPHER=HIGH]"), false},
        {"SSL[CIPHER=HIGH", 5, formatText("SSL[CIPHER=HIGH"), false},
        {"SSL[CIPHER]", 5, formatText("SSL[CIPHER]"), false},
        {"SSL[CIPHER=NO-SUCH-CIPHER]", 5, "Error setting cipher list as 'NO-SUCH-CIPHER' : error:", true},
        {"SSL[CERTIFICATE=" + missing + "]", 1, "Error setting SSL sertificate from file '" + missing + "' : error:",
         true},
        {"SSL[CERTIFICATE=" + longValue + "]", 1, formatText("SSL[CERTIFICATE=" + longValue + "]"), false},
        {serverArgument(sslSetupTestPki().serverCert, sslSetupTestPki().serverKey, "FILETYPE=ASN1"), 1,
         "Error setting SSL sertificate from file '" + sslSetupTestPki().serverCert + "' : error:", true},
        {serverArgument(sslSetupTestPki().serverCert, missing), 2,
         "Error setting SSL private key from file '" + missing + "' : error:", true},
        // A key that does not belong to the certificate.
        {serverArgument(sslSetupTestPki().serverCert, sslSetupTestPki().elsewhereKey), 2,
         "Error setting SSL private key from file '" + sslSetupTestPki().elsewhereKey + "' : error:", true},
        // An encrypted key is refused rather than asking for its password.
        {serverArgument(sslSetupTestPki().serverCert, encrypted), 2,
         "Error setting SSL private key from file '" + encrypted + "' : error:", true},
        {"SSL[CAFILE=" + missing + "]", 3, "Error setting SSL trusted CA from file '" + missing + "' : error:", true},
        {"SSL[SERVER_AUTH=HOST]", 3, "SSL Error: Client does not have trusted CA file.", false},
        {"SSL[SERVER_AUTH={elsewhere.invalid}]", 3, "SSL Error: Client does not have trusted CA file.", false},
        {serverArgument(sslSetupTestPki().serverCert, sslSetupTestPki().serverKey, "CLIENT_AUTH=REQUIRE"), 3,
         "SSL Error: Server does not have trusted CA file.", false},
        {"SSL[CAFILE=" + sslSetupTestPki().caFile + ",CLIENT_AUTH=MAYBE]", 3,
         formatText("SSL[CAFILE=" + sslSetupTestPki().caFile + ",CLIENT_AUTH=MAYBE]"), false},
        // A host list the parser refuses is an error, not "no check".
        {"SSL[CAFILE=" + sslSetupTestPki().caFile + ",SERVER_AUTH={broken]", 3,
         formatText("SSL[CAFILE=" + sslSetupTestPki().caFile + ",SERVER_AUTH={broken]"), false},
        {"SSL[CAFILE=" + sslSetupTestPki().caFile + ",SERVER_AUTH=nosuchhost.invalid{a.example}]", 3,
         formatText("SSL[CAFILE=" + sslSetupTestPki().caFile + ",SERVER_AUTH=nosuchhost.invalid{a.example}]"), false},
    };
    for (const Case& c : cases) {
        Outcome out = makeWith(c.argument.c_str());
        // Cut to 200 characters because one argument is over 5000 long and would swamp a failure
        // report.
        SCOPED_TRACE(c.argument.substr(0, 200));
        EXPECT_EQ(c.code, out.result);
        // The factory also leaves the negated code in errno: a result of 3 goes with -3.
        EXPECT_EQ(-c.code, out.errnoAfter);
        if (c.prefix)
            EXPECT_EQ(0u, out.text.rfind(c.text, 0)) << out.text;
        else
            EXPECT_TRUE(c.text == out.text) << out.text.substr(0, 200);
        EXPECT_FALSE(out.workersRun);
        // The text is logged (a driver line holds 1023 characters); nothing
        // of a key file is.
        bool textLogged = false;
        for (const std::string& line : out.logged) {
            // For the long file name the text has 5067 characters: 48 before the argument, 5017 of
            // argument and 2 after it. The log line must equal its first 1023. Shorter texts pass
            // through substr unchanged and must match whole.
            if (line == out.text.substr(0, 1023)) textLogged = true;
            EXPECT_EQ(std::string::npos, line.find("-----BEGIN")) << line;
        }
        EXPECT_TRUE(textLogged);
    }
}

TEST(SslSetupTest, ResultTextsShowTheQueuedOpenSslErrors) {
    tranzoSslTcpDrv::TcpDriver* driver = makeSslDriver(serverArgument(sslSetupTestPki().serverCert, sslSetupTestPki().serverKey));
    ASSERT_NE(nullptr, driver);
    // strerror appends whatever this thread has queued, so leftovers from earlier OpenSSL calls
    // would break the exact comparisons below.
    ERR_clear_error();
    EXPECT_STREQ("No error", driver->strerror(0));
    EXPECT_STREQ("Operation aborted", driver->strerror(-995));
    EXPECT_STREQ("Operation timeout", driver->strerror(9));
    // A driver that started has no set-up failure to tell of: its small
    // positive codes are time-outs, as the end of accepting (1).
    EXPECT_STREQ("Operation timeout", driver->strerror(1));
    EXPECT_STREQ("Operation timeout", driver->strerror(6));
    // Kept as a string because it is compared again after further strerror calls.
    const std::string reset = driver->strerror(-10054);
    EXPECT_EQ("An existing connection was forcibly closed by the remote host.", reset);

    // Queued errors of this thread come with the text, each on its own line,
    // and leave the queue.
    ERR_raise(ERR_LIB_SSL, SSL_R_CERTIFICATE_VERIFY_FAILED);
    ERR_raise(ERR_LIB_SSL, SSL_R_WRONG_VERSION_NUMBER);
    std::string queued = driver->strerror(9);
    EXPECT_NE(std::string::npos, queued.find("certificate verify failed\n")) << queued;
    EXPECT_NE(std::string::npos, queued.find("wrong version number\n")) << queued;
    // The same code gives the bare text again, which shows that the call before it emptied the
    // queue.
    EXPECT_STREQ("Operation timeout", driver->strerror(9));

    ERR_raise(ERR_LIB_SSL, SSL_R_CERTIFICATE_VERIFY_FAILED);
    std::string withSystem = driver->strerror(-10054);
    // Queued errors follow the system text after a line break, and the result then ends in a
    // newline, which the bare text does not have.
    EXPECT_EQ(0u, withSystem.rfind(reset + "\nerror:", 0)) << withSystem;
    EXPECT_EQ('\n', withSystem.back());
    driver->destroy();
}

// A certificate outside its validity still loads (the peers decide), but the
// start names it, so that the refusals that follow are not a riddle.
TEST(SslSetupTest, ACertificateOutsideItsValidityIsNamedAtStart) {
    testing_util::CertificateAuthority ca("Validity CA");
    const testing_util::TempDir& dir = sslSetupTestPki().dir;
    // The two numbers are offsets from the present: -7200 to -3600 lies wholly in the past, 3600
    // to 7200 wholly ahead.
    ca.issueValid(-7200, -3600, "localhost", dir.file("expired.pem"), dir.file("expired-key.pem"));
    ca.issueValid(3600, 7200, "localhost", dir.file("early.pem"), dir.file("early-key.pem"));
    struct Case {
        std::string certificate, key;
        const char* named;  // nullptr: nothing to say
    } cases[] = {
        {sslSetupTestPki().serverCert, sslSetupTestPki().serverKey, nullptr},
        {dir.file("expired.pem"), dir.file("expired-key.pem"), " expired on "},
        {dir.file("early.pem"), dir.file("early-key.pem"), " not valid before "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.certificate);
        // Must exist before makeWith, since the warning is logged while the driver is being
        // created. A new collector for each case keeps one certificate's warning from counting for
        // the next.
        testing_util::LogCollector log("tranzodrv.ssl");
        Outcome out = makeWith(serverArgument(c.certificate, c.key).c_str());
        EXPECT_EQ(0, out.result) << out.text;
        // Checked both ways: a certificate within its validity must not be named at all.
        EXPECT_EQ(c.named != nullptr, log.contains("WARN", "The certificate " + c.certificate));
        if (c.named) {
            EXPECT_TRUE(log.contains("WARN", c.named));
        }
    }
}
