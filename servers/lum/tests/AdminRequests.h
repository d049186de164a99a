#ifndef SERVERS_LUM_TESTS_ADMINREQUESTS_H
#define SERVERS_LUM_TESTS_ADMINREQUESTS_H

#include <string>

// Raw administration requests for a real lum: SOAP envelopes over HTTP
// POST on the loopback admin port, and what came back.
namespace lum_test {

struct AdminEnvelope {
    std::string body;            // the Body's content
    std::string token{};         // the wsse userNameToken element's text (escaped here)
    std::string credential{};    // the wsse credential element's text
    std::string version = "/v3";  // appended to the namespace base
    bool soap12 = false;
};

// The whole HTTP request of the envelope.
std::string adminPost(const AdminEnvelope& envelope);

// One request on its own connection: sent at once, read until the director
// closes the connection.
class AdminCall {
public:
    AdminCall(int port, const std::string& request);
    ~AdminCall();
    AdminCall(const AdminCall&) = delete;
    AdminCall& operator=(const AdminCall&) = delete;
    // True when no byte arrived within the time (the answer is still due).
    bool nothingWithin(int ms);
    // Everything written until the close ("" when it did not close in time).
    std::string answer(int timeoutMs = 30000);
    // The port of this end of the connection (0 when it did not connect).
    int localPort() const { return localPort_; }

private:
    int fd_;
    int localPort_ = 0;
    std::string received_;
};

// The text of the first <tag>...</tag> in the answer, "" when none.
std::string elementText(const std::string& answer, const std::string& tag);
std::string base64(const std::string& bytes);

}  // namespace lum_test

#endif
