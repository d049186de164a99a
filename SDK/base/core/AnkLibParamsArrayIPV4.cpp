#include "SDK/base/core/AnkLibParamsArrayIPV4.h"

#include "SDK/base/core/ApiRaise.h"
#include "SDK/base/core/ApiTraceScope.h"
#include "SDK/base/core/KeloErrors.h"
#include "base/TextUtil.h"
#include "base/VorUtil.h"
#include "base/VorLogger.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kelo {

namespace {
const char ANK_LIB_PARAMS_ARRAY_IPV_4_UNIT[] = "AnkLibParamsArrayIPV4";
const size_t MAX_DETAIL = 1023;

VOR_LOGGER_REF(ankLibParamsArrayIPV4Logger, "api.base.AnkLibParamsArrayIPV4")

std::string detail(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string detail(const char* format, ...) {
    char text[MAX_DETAIL + 1];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

std::string trimmed(const char* begin, const char* end) {
    const ACE_CString text(begin, static_cast<size_t>(end - begin));
    const ACE_CString result = vor::trim(text);
    return std::string(result.c_str(), result.length());
}
}  // namespace

AnkLibParamsArrayIPV4::AnkLibParamsArrayIPV4(const std::string& clusterURL, const std::string& hostList)
    : clusterURL_(clusterURL) {
    ApiTraceScope trace("AnkLibParamsArrayIPV4::AnkLibParamsArrayIPV4", ankLibParamsArrayIPV4Logger(), this);
    setHostList(hostList);
    try {
        allocParams();
    } catch (...) {
        // The destructor does not run for an object whose constructor failed.
        freeParams();
        throw;
    }
}

AnkLibParamsArrayIPV4::~AnkLibParamsArrayIPV4() {
    ApiTraceScope trace("AnkLibParamsArrayIPV4::~AnkLibParamsArrayIPV4", ankLibParamsArrayIPV4Logger(), this);
    freeParams();
}

void AnkLibParamsArrayIPV4::setHostList(const std::string& hostList) {
    ApiTraceScope trace("AnkLibParamsArrayIPV4::setHostList", ankLibParamsArrayIPV4Logger(), this);
    hostList_ = hostList;
    scanStart_ = hostList_.data();
    scanEnd_ = scanStart_ + hostList_.size();
    scanPointer_ = scanStart_;
}

const char* AnkLibParamsArrayIPV4::skipWhiteSpace(const char* position, const char* end) {
    while (position != end && *position == ' ') ++position;
    return position;
}

bool AnkLibParamsArrayIPV4::getNextHostAndPort(std::string& host, std::string& port) {
    ApiTraceScope trace("AnkLibParamsArrayIPV4::getNextHostAndPort", ankLibParamsArrayIPV4Logger(), this);
    host.clear();
    port.clear();
    scanPointer_ = skipWhiteSpace(scanPointer_, scanEnd_);
    if (scanPointer_ == scanEnd_) return false;

    const char* start = scanPointer_;
    while (scanPointer_ != scanEnd_ && *scanPointer_ != ':') ++scanPointer_;
    host = trimmed(start, scanPointer_);
    LOG4CXX_DEBUG(ankLibParamsArrayIPV4Logger(), trace.prefix() << "host: " << host);
    if (host.find(' ') != std::string::npos)
        raiseListError(detail("the host name \"%s\" is invalid", host.c_str()), "Invalid host name specified.",
                       __LINE__);

    if (scanPointer_ != scanEnd_) {
        start = ++scanPointer_;
        while (scanPointer_ != scanEnd_ && *scanPointer_ != ' ') ++scanPointer_;
        port.assign(start, scanPointer_);
        LOG4CXX_DEBUG(ankLibParamsArrayIPV4Logger(), trace.prefix() << "port: " << port);
        // An empty port is a pair without a port, reported below.
        if (!port.empty() && !vor::isInteger(port.c_str()))
            raiseListError(detail("the port \"%s\" is invalid", port.c_str()), "Invalid port number specified.",
                           __LINE__);
    }

    if (!host.empty() && port.empty())
        raiseListError(detail("no port value was found to be associated with the host \"%s\"", host.c_str()),
                       "No port associated with host entry.", __LINE__);
    if (host.empty() && !port.empty())
        raiseListError(detail("no host name was found to be associated with the port \"%s\"", port.c_str()),
                       "No host associated with port.", __LINE__);
    // A lone ':' gives neither, and the rest of the list is not read.
    return !host.empty();
}

void AnkLibParamsArrayIPV4::allocParams() {
    ApiTraceScope trace("AnkLibParamsArrayIPV4::allocParams", ankLibParamsArrayIPV4Logger(), this);
    std::vector<std::string> hosts;
    std::vector<std::string> ports;
    resetScanPointer();
    std::string host;
    std::string port;
    while (getNextHostAndPort(host, port)) {
        hosts.push_back(host);
        ports.push_back(port);
    }
    if (hosts.empty())
        raiseListError("no host:port pairs could be identified", "Invalid cluster URL specified.", __LINE__);

    freeParams();
    records_ = static_cast<AnkHostRecord*>(std::calloc(hosts.size(), static_cast<size_t>(recordSize_)));
    if (!records_) raise(KELO_E_ALLOCATION, "AnkLibParamsArrayIPV4::allocParams.records", ANK_LIB_PARAMS_ARRAY_IPV_4_UNIT, __LINE__);
    count_ = static_cast<int32_t>(hosts.size());
    for (size_t i = 0; i < hosts.size(); ++i) {
        records_[i].host = strdup(hosts[i].c_str());
        if (!records_[i].host) raise(KELO_E_ALLOCATION, "AnkLibParamsArrayIPV4::allocParams.host", ANK_LIB_PARAMS_ARRAY_IPV_4_UNIT, __LINE__);
        // Clamped to 32 bits, so a long number never wraps into the range.
        const int32_t number = toLong(ports[i].c_str());
        if (number < 1 || number > 65535)
            raiseListError(detail("the port \"%d\" is outside of the expected range of \"%d\" to \"%d\"", number, 1,
                                  65535),
                           "Port out of range.", __LINE__);
        records_[i].port = number;
    }
}

void AnkLibParamsArrayIPV4::freeParams() {
    ApiTraceScope trace("AnkLibParamsArrayIPV4::freeParams", ankLibParamsArrayIPV4Logger(), this);
    for (int32_t i = 0; records_ && i < count_; ++i) {
        std::free(records_[i].host);
        records_[i].host = nullptr;
    }
    std::free(records_);
    records_ = nullptr;
    count_ = 0;
}

void AnkLibParamsArrayIPV4::raiseListError(const std::string& detailText, const char* fallback, long line) const {
    raiseLogged(ankLibParamsArrayIPV4Logger(), KELO_E_CLUSTER_URL,
                catalogueText(messageIdOf(KELO_E_CLUSTER_URL), vor::ArgList{clusterURL_.c_str(), detailText.c_str()},
                              fallback),
                ANK_LIB_PARAMS_ARRAY_IPV_4_UNIT, line);
}

}  // namespace kelo
