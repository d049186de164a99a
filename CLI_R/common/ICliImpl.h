#ifndef CLI_R_COMMON_ICLIIMPL_H
#define CLI_R_COMMON_ICLIIMPL_H

#include "CLI_R/common/CliUsageSpec.h"

class CliCmdLine;
class CliSoapProxy;

// One command or sub-command of a tool: its usage, the input it gathers
// from the command line, and its call of the director.
class ICliImpl {
public:
    virtual ~ICliImpl() = default;
    virtual void getUserInput(CliCmdLine& cmdLine) = 0;
    // A tool's own step; the framework never calls it.
    virtual void prepareInput() = 0;
    virtual void checkUsage(CliCmdLine& cmdLine) = 0;
    virtual CliUsageSpec& getUsageSpec() = 0;
    // The SOAP result: 0 for success.
    virtual int executeSubCmd(CliSoapProxy& proxy) = 0;
};

#endif
