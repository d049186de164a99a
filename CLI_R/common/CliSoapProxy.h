#ifndef CLI_R_COMMON_CLISOAPPROXY_H
#define CLI_R_COMMON_CLISOAPPROXY_H

#include "interfaces/adminsoap/AdminSoap.h"

#include <memory>
#include <string>

// A tool's SOAP context towards the director: HTTP keep-alive, UTF-8 texts,
// the endpoint, and the security header whose userNameToken is a fresh
// token of the tool's security client. After a failed call it turns the
// director's fault into the texts the tools report.
class CliSoapProxy {
public:
    // Copies the endpoint and makes the header (the security library may
    // prompt for the user name and password here).
    explicit CliSoapProxy(const std::string& endpoint);
    ~CliSoapProxy();
    CliSoapProxy(const CliSoapProxy&) = delete;
    CliSoapProxy& operator=(const CliSoapProxy&) = delete;

    struct soap* soap() { return &soap_; }
    const std::string& getEndpoint() const { return endpoint_; }
    // The token the requests carry (empty when none could be made).
    std::string getToken() const { return security_ ? security_->userNameToken : std::string(); }

    // A fresh context and header for a further call.
    void reset();
    // Hands a credential the director answered with to the security client;
    // a refused one is rethrown as the thread's last error.
    void processAnswerCredential();

    // The fault string after its first ":" (whole without one), with
    // " : " and the detail when there is one.
    std::string getFaultText();
    std::string getFaultMessage();
    // The number before the first ":", or 0.
    uint32_t getFaultCode();
    void printFault();
    // Error 50005 with the endpoint (and a failed TLS handshake's reason).
    [[noreturn]] void raiseConnectError();
    // A call's result that means the director was not reached (TCP or TLS).
    static bool isConnectFailure(int result);

private:
    void initContext();
    void setHeader();
    std::string faultString();

    struct soap soap_;
    std::string endpoint_;
    std::unique_ptr<SOAP_ENV__Header> header_;
    std::unique_ptr<wsse__security> security_;
};

#endif
