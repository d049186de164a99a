/*
 * Builds SOAP requests as raw HTTP text, sends each on its own loopback connection and picks
 * values out of the raw answer. A test hands the text from adminPost to an AdminCall, which
 * connects and sends while it is constructed. The test may then check that the answer is still
 * due, and afterwards reads up to the peer's close, which gives up the descriptor. Values are
 * found in the answer by plain text search, not by an XML parser.
 */
#include "servers/lum/tests/AdminRequests.h"

#include "interfaces/adminsoap/AdminNamespace.h"
#include "servers/lum/tests/LumStack.h"
#include "base/VorEncodeDecode.h"
#include "testing/XmlEscaped.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lum_test {

std::string adminPost(const AdminEnvelope& envelope) {
    const std::string base = adminsoap::NAMESPACE_BASE;
    const std::string soapEnv =
        envelope.soap12 ? "http://www.w3.org/2003/05/soap-envelope" : "http://schemas.xmlsoap.org/soap/envelope/";
    // Only the token is escaped. The credential and the body go in as they are, so the caller
    // passes text that is already valid inside XML.
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" +
                            soapEnv + "\" xmlns:kelo=\"" + base + envelope.version +
                            "\"><SOAP-ENV:Header><wsse:Security xmlns:wsse=\"" + base +
                            "/v3/wsse.xsd\"><userNameToken>" + testing_util::xmlEscaped(envelope.token) +
                            "</userNameToken><credential>" + envelope.credential +
                            "</credential></wsse:Security></SOAP-ENV:Header><SOAP-ENV:Body>" + envelope.body +
                            "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    const std::string type = envelope.soap12 ? "application/soap+xml" : "text/xml";
    // The length counts the octets of the finished envelope, so the envelope is built first.
    // "Connection: close" asks for the close that answer() waits for.
    return "POST / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nContent-Type: " + type +
           "; charset=utf-8\r\nContent-Length: " + std::to_string(xml.size()) + "\r\n\r\n" + xml;
}

AdminCall::AdminCall(int port, const std::string& request) : fd_(connectTo(port)) {
    // Without a connection localPort_ stays 0, nothingWithin gives false and answer gives "".
    if (fd_ < 0) return;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &length) == 0) localPort_ = ntohs(local.sin_port);
    // MSG_NOSIGNAL keeps a peer that has already closed from ending the test process with SIGPIPE.
    send(fd_, request.data(), request.size(), MSG_NOSIGNAL);
}

AdminCall::~AdminCall() {
    if (fd_ >= 0) close(fd_);
}

bool AdminCall::nothingWithin(int ms) {
    if (fd_ < 0) return false;
    pollfd ready{fd_, POLLIN, 0};
    // Zero means the time ran out. A close by the peer also makes the socket readable, so it gives
    // false just as data does.
    return poll(&ready, 1, ms) == 0;
}

std::string AdminCall::answer(int timeoutMs) {
    if (fd_ < 0) return "";
    char chunk[4096];
    for (;;) {
        pollfd ready{fd_, POLLIN, 0};
        // The time applies to each wait, not to the whole answer. After a time-out the descriptor
        // stays open and received_ keeps its bytes, so a later call carries on from there.
        if (poll(&ready, 1, timeoutMs) != 1) return "";
        const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) break;
        received_.append(chunk, static_cast<size_t>(got));
    }
    close(fd_);
    // Keeps the destructor from closing the descriptor a second time; a further call of answer
    // gives "".
    fd_ = -1;
    return received_;
}

std::string elementText(const std::string& answer, const std::string& tag) {
    const std::string open = "<" + tag + ">";
    const size_t from = answer.find(open);
    if (from == std::string::npos) return "";
    // Searching from the opening tag skips earlier closing tags. For "<a>12</a>" and tag "a", from
    // is 0 and to is 5, so two characters are taken from position 3: "12".
    const size_t to = answer.find("</" + tag + ">", from);
    if (to == std::string::npos) return "";
    return answer.substr(from + open.size(), to - from - open.size());
}

std::string base64(const std::string& bytes) {
    std::string copy = bytes;
    char* data = &copy[0];
    VorEncodeDecode codec;
    codec.init(&data, static_cast<int32_t>(copy.size()), true);
    if (!codec.encode()) return "";
    char* out = nullptr;
    int32_t length = 0;
    codec.getOutput(&out, &length, false);
    // One line: the codec breaks lines for mail.
    std::string encoded;
    for (int32_t i = 0; i < length; ++i)
        if (out[i] != '\r' && out[i] != '\n') encoded += out[i];
    return encoded;
}

}  // namespace lum_test
