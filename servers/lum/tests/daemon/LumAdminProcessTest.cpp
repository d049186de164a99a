// The real lum program's administration port: what a new user's request
// meets, a second director on the same port, and a restart right after
// clients were served.
#include "interfaces/adminsoap/AdminNamespace.h"
#include "servers/lum/tests/LumStack.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace lum_test;

std::string postEnvelope(const std::string& body) {
    const std::string base = adminsoap::NAMESPACE_BASE;
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:kelo=\"" +
        base + "/v3\"><SOAP-ENV:Header><wsse:Security xmlns:wsse=\"" + base +
        "/v3/wsse.xsd\"><userNameToken></userNameToken><credential></credential></wsse:Security></SOAP-ENV:Header>"
        "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    return "POST / HTTP/1.1\r\nHost: localhost\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           std::to_string(xml.size()) + "\r\n\r\n" + xml;
}

// Sends the request and reads until the director closes the connection;
// everything it wrote ("" when it did not close in time).
std::string askDirector(int port, const std::string& request) {
    const int fd = connectTo(port);
    if (fd < 0) return "";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char chunk[4096];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 10000) != 1) {
            answer.clear();
            break;
        }
        const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        answer.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return answer;
}

// A second stack folder for a second director.
class SecondStack : public LumStackTest {
public:
    void TestBody() override {}
    using LumStackTest::errors;
    using LumStackTest::eventFile;
    using LumStackTest::run;
    using LumStackTest::SetUp;
};

class LumAdminProcessTest : public LumStackTest {
protected:
    void startDirector() {
        start({}, {{"LUM_ADMIN_PORT", std::to_string(adminPort)},
                   {"LUM_SDK_PORT", std::to_string(testing_util::freeLoopbackPort())}});
        ASSERT_TRUE(waitStarted()) << readFile(errors) << log();
    }
    int adminPort = testing_util::freeLoopbackPort();
};

TEST_F(LumAdminProcessTest, RequestsAreAnsweredWithFaultsAndTheConnectionCloses) {
    startDirector();
    struct Case {
        std::string body, faultcode, faultstring;
    };
    for (const Case& c : {Case{"<kelo:lumFoo/>", "SOAP-ENV:Client", "lumFoo"},
                          // Without credentials the shut-down is refused, and the director serves on.
                          Case{"<kelo:lumShutDown><force>false</force></kelo:lumShutDown>", "SOAP-ENV:Client",
                               text(25229)}}) {
        SCOPED_TRACE(c.body);
        const std::string answer = askDirector(adminPort, postEnvelope(c.body));
        EXPECT_EQ(0u, answer.find("HTTP/1.1 500 ")) << answer;
        EXPECT_NE(std::string::npos, answer.find("<faultcode>" + c.faultcode + "</faultcode>")) << answer;
        EXPECT_NE(std::string::npos, answer.find(c.faultstring)) << answer;
    }
}

TEST_F(LumAdminProcessTest, SecondDirectorOnTheSamePortStopsWithThePortEvent) {
    startDirector();
    SecondStack second;
    second.SetUp();
    const int status = second.run({}, {{"LUM_ADMIN_PORT", std::to_string(adminPort)},
                                       {"LUM_SDK_PORT", std::to_string(testing_util::freeLoopbackPort())}});
    EXPECT_EQ(1, status);
    const std::string reason = "Port is in use: Address already in use";
    const std::string message = text(75058, {std::to_string(adminPort), hostName(), reason});
    const std::string expectedEnd = text(25244) + "\n" + message + "\n";
    const std::string stderrText = readFile(second.errors);
    ASSERT_GE(stderrText.size(), expectedEnd.size()) << stderrText;
    EXPECT_EQ(expectedEnd, stderrText.substr(stderrText.size() - expectedEnd.size()));
    EXPECT_NE(std::string::npos, readFile(second.eventFile).find(" 75058 ")) << readFile(second.eventFile);
    EXPECT_NE(std::string::npos, readFile(second.eventFile).find(message)) << readFile(second.eventFile);
    // The first director still serves.
    EXPECT_NE(std::string::npos, askDirector(adminPort, postEnvelope("<kelo:lumFoo/>")).find("faultcode"));
}

TEST_F(LumAdminProcessTest, RestartRightAfterServingClientsBindsAgain) {
    startDirector();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(std::string::npos, askDirector(adminPort, postEnvelope("<kelo:lumFoo/>")).find("faultcode"));
    lum->stop();
    lum.reset();
    // Standard error starts afresh: the second start's own message counts.
    testing_util::writeFile(errors, "");
    startDirector();
    EXPECT_NE(std::string::npos, askDirector(adminPort, postEnvelope("<kelo:lumFoo/>")).find("faultcode"))
        << readFile(errors) << log();
}

}  // namespace
