#include "CLI_R/common/CliSoapProxy.h"

#include "CLI_R/common/CliErrors.h"
#include "CLI_R/common/CliLoginManager.h"
#include "CLI_R/common/CliUtil.h"

#include "interfaces/adminsoap/AdminTls.h"

#include "common/memory/VorData.h"
#include "base/VorException.h"
#include "base/VorLogger.h"

#include <log4cxx/logger.h>

#include <sys/socket.h>

#include <iostream>
#include <sstream>

namespace {
VOR_LOGGER(cliSoapProxyLogger, "CLI.Common.CliSoapProxy")
}  // namespace

CliSoapProxy::CliSoapProxy(const std::string& endpoint) : endpoint_(endpoint) {
    initContext();
    setHeader();
}

CliSoapProxy::~CliSoapProxy() {
    soap_.header = nullptr;
    soap_destroy(&soap_);
    soap_end(&soap_);
    soap_done(&soap_);
}

void CliSoapProxy::initContext() {
    // Every context reads and writes texts as UTF-8.
    soap_init2(&soap_, SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING, SOAP_IO_KEEPALIVE | SOAP_C_UTFSTRING);
    soap_.connect_flags = SO_KEEPALIVE;
    if (endpoint_.compare(0, 8, "https://") != 0) return;
    std::string reason;
    if (adminsoap::prepareAdminTlsClient(&soap_, reason) != SOAP_OK)
        cli::raise(cli::CONNECT_FAILED, "CliSoapProxy.cpp", __LINE__, {(endpoint_ + " (" + reason + ")").c_str()});
}

bool CliSoapProxy::isConnectFailure(int result) { return result == SOAP_TCP_ERROR || result == SOAP_SSL_ERROR; }

void CliSoapProxy::setHeader() {
    LOG4CXX_DEBUG(cliSoapProxyLogger(), "CliSoapProxy::setHeader Entered.");
    std::string token;
    // A failed start leaves the token empty; the director refuses the request.
    CliLoginManager::instance()->start(token);
    security_.reset(new wsse__security());
    security_->userNameToken = token;
    header_.reset(new SOAP_ENV__Header());
    header_->wsse__Security = security_.get();
    soap_.header = header_.get();
}

void CliSoapProxy::reset() {
    std::unique_ptr<SOAP_ENV__Header> oldHeader(header_.release());
    std::unique_ptr<wsse__security> oldSecurity(security_.release());
    soap_.header = nullptr;
    soap_destroy(&soap_);
    soap_end(&soap_);
    soap_done(&soap_);
    initContext();
    setHeader();
}

void CliSoapProxy::processAnswerCredential() {
    const SOAP_ENV__Header* answer = soap_.header;
    if (!answer || !answer->wsse__Security || answer->wsse__Security->credential.empty()) return;
    const std::string& credential = answer->wsse__Security->credential;
    VorData data(credential.data(), credential.size());
    if (CliLoginManager::instance()->logon(data) < 0) vor::rethrowError(vor::takeLastError());
}

std::string CliSoapProxy::faultString() {
    if (!soap_.fault) soap_fault(&soap_);
    const char** text = soap_faultstring(&soap_);
    // An answer that was no SOAP fault (an HTTP error status) gets the
    // runtime's own text for the error.
    if ((!text || !*text || !**text) && soap_.error != SOAP_OK) {
        soap_set_fault(&soap_);
        text = soap_faultstring(&soap_);
    }
    return text && *text ? *text : "";
}

std::string CliSoapProxy::getFaultMessage() {
    const std::string text = faultString();
    const size_t colon = text.find(':');
    return colon == std::string::npos ? text : text.substr(colon + 1);
}

std::string CliSoapProxy::getFaultText() {
    std::string text = getFaultMessage();
    const char** detail = soap_faultdetail(&soap_);
    if (detail && *detail && **detail) text += std::string(" : ") + *detail;
    return text;
}

uint32_t CliSoapProxy::getFaultCode() {
    const std::string text = faultString();
    const size_t colon = text.find(':');
    const std::string number = colon == std::string::npos ? text : text.substr(0, colon);
    uint32_t value = 0;
    return !number.empty() && CliUtil::toNumberInRange(number, 4294967295u, 0, value) == 0 ? value : 0;
}

void CliSoapProxy::printFault() {
    if (soap_.error != SOAP_OK) std::cout << getFaultText() << std::endl;
}

void CliSoapProxy::raiseConnectError() {
    // A refused TLS handshake says why (an unknown CA, another host's name).
    std::string where = endpoint_;
    if (soap_.error == SOAP_SSL_ERROR) {
        const char** detail = soap_faultdetail(&soap_);
        where += " (TLS: " + CliUtil::tlsFailureReason(faultString(), detail && *detail ? *detail : "") + ")";
    }
    cli::raise(cli::CONNECT_FAILED, "CliSoapProxy.cpp", __LINE__, {where.c_str()});
}
