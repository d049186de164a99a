/*
 * Runs a small HTTP server on the loopback interface that plays back prepared SOAP answers.
 * answer() and fault() build complete HTTP responses in advance and queue them; one background
 * thread accepts a connection, reads the request, records it and sends the response at the front
 * of the queue. The queue, the recorded requests and the stop flag are shared with the test's
 * threads under mutex_, and changed_ wakes a test that waits for a number of requests. The XML and
 * Base64 helpers at the end work on plain strings and do not touch the server.
 */
#include "testing/AdminSoapStub.h"

#include "interfaces/adminsoap/AdminNamespace.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <strings.h>

namespace testing_util {

namespace {

// Header and body go in as raw XML without escaping, so the caller passes well-formed markup. An
// empty header leaves out the Header element altogether.
std::string envelope(const std::string& header, const std::string& body) {
    const std::string base = adminsoap::NAMESPACE_BASE;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:kelo=\"" +
           base + "/v3\" xmlns:wsse=\"" + base + "/v3/wsse.xsd\">" +
           (header.empty() ? "" : "<SOAP-ENV:Header>" + header + "</SOAP-ENV:Header>") + "<SOAP-ENV:Body>" + body +
           "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Any status other than 200 goes out as a 500. Content-Length counts bytes, not characters, so it
// also holds for multi-byte UTF-8 text.
std::string httpAnswer(int status, const std::string& xml) {
    return "HTTP/1.1 " + std::string(status == 200 ? "200 OK" : "500 Internal Server Error") +
           "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + std::to_string(xml.size()) +
           "\r\nConnection: close\r\n\r\n" + xml;
}

// SOAP 1.1 over HTTP carries a fault in a 500 response, hence the fixed status.
std::string faultAnswer(const std::string& faultString, const std::string& detail, const std::string& header) {
    return httpAnswer(500, envelope(header, "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>" +
                                                faultString + "</faultstring>" +
                                                (detail.empty() ? "" : "<detail>" + detail + "</detail>") +
                                                "</SOAP-ENV:Fault>"));
}

// Reads until the socket holds the whole request or 10 s pass without data.
bool readSome(int fd, std::string& into) {
    // One call takes a single chunk of at most 8192 bytes, so callers loop until they have enough.
    // The 10 s limit starts anew with each call.
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 10000) != 1) return false;
    char chunk[8192];
    const ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    // Zero means that the peer closed its side; it ends the reading just as an error does.
    if (got <= 0) return false;
    into.append(chunk, static_cast<size_t>(got));
    return true;
}

// The searched name begins with the line break, so it matches at the start of a header line and
// not inside a value. In "POST / HTTP/1.1\r\nContent-Length: 12\r\n" the match is at 15, the
// number is read from 32 and stoul stops at the line break, giving 12.
size_t contentLength(const std::string& head) {
    static const char NAME[] = "\r\ncontent-length:";
    for (size_t at = 0; (at = head.find("\r\n", at)) != std::string::npos; at += 2)
        if (strncasecmp(head.c_str() + at, NAME, sizeof NAME - 1) == 0)
            return std::stoul(head.substr(at + sizeof NAME - 1));
    // Without the header the request counts as having no body.
    return 0;
}

}  // namespace

AdminSoapStub::AdminSoapStub() {
    // The address keeps port 0, so the kernel picks a free port, and getsockname() reads back
    // which one it was.
    listenFd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 16) != 0 || getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the admin stub cannot listen");
    port_ = ntohs(address.sin_port);
    // Started in the constructor's body, when all members exist: thread_ is declared before the
    // mutex and the queues that serve() uses.
    thread_ = std::thread([this] { serve(); });
}

AdminSoapStub::~AdminSoapStub() {
    {
        // The lock is given up before the join, because serve() needs it to see the flag. The
        // socket is closed after the join, so the thread does not poll a closed descriptor.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    thread_.join();
    close(listenFd_);
}

std::string AdminSoapStub::hostPort() const { return "127.0.0.1:" + std::to_string(port_); }

void AdminSoapStub::answer(const std::string& bodyContent, const std::string& header) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Answers and faults share one queue and leave it in the order they were scripted.
    answers_.push_back(httpAnswer(200, envelope(header, bodyContent)));
}

void AdminSoapStub::fault(const std::string& faultString, const std::string& detail, const std::string& header) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(faultAnswer(faultString, detail, header));
}

std::vector<AdminStubRequest> AdminSoapStub::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// Counts all requests since the stub started, not those since the last wait.
bool AdminSoapStub::waitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

void AdminSoapStub::serve() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
        }
        pollfd ready{listenFd_, POLLIN, 0};
        // The short poll brings the loop back to the stop flag about every 100 ms while no client
        // connects.
        if (poll(&ready, 1, 100) != 1) continue;
        const int fd = accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        // Connections are served one after the other; further clients wait in the listen backlog.
        handle(fd);
        close(fd);
    }
}

void AdminSoapStub::handle(int fd) {
    std::string data;
    size_t headEnd = std::string::npos;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos)
        if (!readSome(fd, data)) return;
    AdminStubRequest request;
    // Keeps the line break of the last header line and drops the blank line after it.
    request.head = data.substr(0, headEnd + 2);
    const size_t length = contentLength(request.head);
    // The body starts four bytes after headEnd: with headEnd 100 and length 50 the loop reads
    // until 154 bytes are there. If the client stops early, the shorter body is still recorded and
    // answered.
    while (data.size() < headEnd + 4 + length)
        if (!readSome(fd, data)) break;
    request.body = data.substr(headEnd + 4, length);
    std::string reply;
    {
        // Recording and taking the answer happen under one lock, so the n-th recorded request is
        // the one that got the n-th answer.
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
        if (answers_.empty()) {
            reply = faultAnswer("0:no answer scripted", "", "");
        } else {
            reply = answers_.front();
            answers_.pop_front();
        }
    }
    // Waiters wake before the reply is sent, so a test may see the request while its client still
    // waits for the answer.
    changed_.notify_all();
    // MSG_NOSIGNAL turns a vanished client into an error return; SIGPIPE would end the whole test
    // process.
    send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
}

// A text search, not a parser: the tag must carry its prefix as written, and the first closing tag
// ends the text even when elements of the same name are nested.
std::string xmlElementText(const std::string& xml, const std::string& tag) {
    size_t open = 0;
    for (;;) {
        open = xml.find("<" + tag, open);
        if (open == std::string::npos) return "";
        // The character after the name tells a full match from a longer name. For "id" in
        // "<ids/><id>7</id>" the hit at 0 is followed by 's' and skipped; the hit at 6 yields "7".
        const char after = xml[open + tag.size() + 1];
        if (after == '>' || after == ' ' || after == '/') break;
        ++open;
    }
    const size_t start = xml.find('>', open);
    if (start == std::string::npos || xml[start - 1] == '/') return "";
    const size_t end = xml.find("</" + tag + ">", start);
    return end == std::string::npos ? "" : xml.substr(start + 1, end - start - 1);
}

// Packs three bytes into 24 bits and writes them as four 6-bit digits, with '=' for the missing
// bytes of the last group: "Hi" becomes "SGk=". The casts to unsigned char keep bytes from 0x80 up
// from being sign-extended over their neighbours.
std::string encodeBase64(const std::string& bytes) {
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0);
        out += ALPHABET[(n >> 18) & 63];
        out += ALPHABET[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? ALPHABET[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? ALPHABET[n & 63] : '=';
    }
    return out;
}

std::string decodeBase64(const std::string& text) {
    static const std::string ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        const size_t index = ALPHABET.find(c);
        // Any character outside the alphabet is skipped, the '=' padding included.
        if (index == std::string::npos) continue;
        value = (value << 6) | static_cast<unsigned>(index);
        bits += 6;
        // A byte is taken as soon as eight bits are there. For "SGk=" the second digit brings 12
        // bits and gives 'H', the third brings the 4 left over to 10 and gives 'i'; the last 2
        // bits are dropped.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xff));
        }
    }
    return out;
}

}  // namespace testing_util
