#ifndef TESTING_ADMINSOAPSTUB_H
#define TESTING_ADMINSOAPSTUB_H

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_util {

// One HTTP request the stub received: the request line with its headers,
// and the body (the SOAP envelope).
struct AdminStubRequest {
    std::string head;
    std::string body;
};

// A stand-in for the director's administration port on 127.0.0.1: it
// records every request and answers each with the next scripted envelope
// (one connection a request, closed after the answer). Unscripted requests
// get a fault "0:no answer scripted".
class AdminSoapStub {
public:
    AdminSoapStub();
    ~AdminSoapStub();
    AdminSoapStub(const AdminSoapStub&) = delete;
    AdminSoapStub& operator=(const AdminSoapStub&) = delete;

    int port() const { return port_; }
    // "127.0.0.1:<port>", the form of KELO_LUM_URL.
    std::string hostPort() const;

    // The answer element's XML, sent in a 200 answer; header, when given, is
    // the SOAP header's content.
    void answer(const std::string& bodyContent, const std::string& header = "");
    // A SOAP 1.1 fault with that fault string and, when not empty, detail text.
    void fault(const std::string& faultString, const std::string& detail = "", const std::string& header = "");

    std::vector<AdminStubRequest> requests() const;
    bool waitForRequests(size_t count, int timeoutMs = 10000) const;

private:
    void serve();
    void handle(int fd);

    int listenFd_ = -1;
    int port_ = 0;
    bool stopping_ = false;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<std::string> answers_;
    std::vector<AdminStubRequest> requests_;
};

// The text between the first <tag> (or <tag ...>) and its </tag>; "" when absent.
std::string xmlElementText(const std::string& xml, const std::string& tag);
// Base64 decoding of a text (whitespace ignored).
std::string decodeBase64(const std::string& text);
std::string encodeBase64(const std::string& bytes);

}  // namespace testing_util

#endif
