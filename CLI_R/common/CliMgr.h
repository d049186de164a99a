#ifndef CLI_R_COMMON_CLIMGR_H
#define CLI_R_COMMON_CLIMGR_H

#include "CLI_R/common/CliSoapProxy.h"

class CliCommand;

// Holds the proxy of one command and classifies its call's result: a
// failed connection is error 50005 with the endpoint, any other failure
// with an error in the context error 50001 with the fault text.
class CliMgr {
public:
    CliMgr(CliCommand* command, const std::string& endpoint);
    virtual ~CliMgr() = default;
    virtual void run();

    CliSoapProxy& proxy() { return proxy_; }

private:
    CliSoapProxy proxy_;
    CliCommand* command_;
};

#endif
