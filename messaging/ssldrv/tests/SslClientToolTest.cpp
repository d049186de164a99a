// The openssl command-line client against a listening SSL driver: TLS 1.2
// completes a handshake, TLS 1.1 is refused.
#include "testing/ChildProcess.h"
#include "messaging/ssldrv/tests/SslTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace drvtest;
using namespace ssltest;

namespace {

const char* const kOpenSsl = "/usr/bin/openssl";

struct ToolRun {
    int status = -1;
    std::string output;
    int32_t serverReceive = 0;  // how the accepted channel's first receive ended
};

// Runs "openssl s_client -connect 127.0.0.1:<port> <protocol>" with its
// standard input closed against a driver that listens with the test server
// certificate; the accepted channel reads until the client goes.
ToolRun runClient(const std::string& protocol) {
    const TestPki& pki = TestPki::instance();
    ToolRun run;
    RecordingHandler events;
    tranzoSslTcpDrv::TcpDriver* driver = makeSslDriver(serverArgument(pki.serverCert, pki.serverKey));
    EXPECT_NE(nullptr, driver);
    if (!driver) return run;
    int port = testing_util::freeLoopbackPort();
    tranzodrv::Acceptor* acceptor = driver->createAcceptor(loopback(port).c_str());
    EXPECT_EQ(0, acceptor->accept(&events, 0));
    const std::string outputFile = pki.dir.file("s_client" + protocol + ".out");
    {
        // The client offers old protocols only at security level 0.
        testing_util::ChildProcess client({kOpenSsl, "s_client", "-connect", loopback(port), protocol, "-CAfile",
                                           pki.caFile, "-verify_return_error", "-cipher", "DEFAULT@SECLEVEL=0"},
                                          {}, "", outputFile);
        client.closeInput();
        char buffer[16];
        if (events.waitFor(Event::ACCEPT, 1, 10000)) {
            tranzodrv::Channel* channel = events.events(Event::ACCEPT)[0].channel;
            EXPECT_EQ(0, channel->receive(buffer, sizeof(buffer), &events, 10000));
            EXPECT_TRUE(events.waitFor(Event::RECEIVE, 1, 10000));
            run.serverReceive = events.events(Event::RECEIVE)[0].code;
            channel->destroy();
        }
        run.status = client.wait();
    }
    run.output = testing_util::readFile(outputFile);
    acceptor->destroy();
    driver->destroy();
    return run;
}

}  // namespace

TEST(SslClientToolTest, Tls12CompletesAHandshakeAndTls11IsRefused) {
    if (access(kOpenSsl, X_OK) != 0) GTEST_SKIP() << "no " << kOpenSsl;

    ToolRun tls12 = runClient("-tls1_2");
    EXPECT_EQ(0, tls12.status) << tls12.output;
    EXPECT_NE(std::string::npos, tls12.output.find("Protocol  : TLSv1.2")) << tls12.output;
    EXPECT_NE(std::string::npos, tls12.output.find("Verify return code: 0 (ok)")) << tls12.output;
    // The client left without sending data: the end of the stream.
    EXPECT_EQ(-10057, tls12.serverReceive);

    ToolRun tls11 = runClient("-tls1_1");
    EXPECT_NE(0, tls11.status) << tls11.output;
    // The client did offer TLS 1.1, and the driver refused it.
    EXPECT_EQ(std::string::npos, tls11.output.find("no protocols available")) << tls11.output;
    EXPECT_NE(std::string::npos, tls11.output.find("protocol version")) << tls11.output;
    EXPECT_EQ(-10053, tls11.serverReceive);
}
