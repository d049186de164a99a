#ifndef CLI_R_COMMON_CLICOMMAND_H
#define CLI_R_COMMON_CLICOMMAND_H

#include <memory>

class CliMgr;
class CliSoapProxy;
class ICliImpl;

// A tool's command descriptor for one implementation object: execute runs a
// CliMgr (endpoint, proxy, call, classification of the result), which calls
// back executeSubCmd. A tool derives from it when it needs more.
class CliCommand {
public:
    explicit CliCommand(ICliImpl* impl);
    virtual ~CliCommand();
    CliCommand(const CliCommand&) = delete;
    CliCommand& operator=(const CliCommand&) = delete;

    virtual void execute();
    virtual int executeSubCmd(CliSoapProxy& proxy);

protected:
    ICliImpl* impl_;  // not owned
    std::unique_ptr<CliMgr> mgr_;
};

#endif
