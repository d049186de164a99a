#ifndef CLI_R_KELOVIEW_CLIKELOVIEWTASKIMPL_H
#define CLI_R_KELOVIEW_CLIKELOVIEWTASKIMPL_H

#include "CLI_R/keloview/CliKeloViewImpl.h"

struct kelo__TaskAttribute;

// keloview task: the tasks of one session, as a table, or the long
// listing of one task.
class CliKeloViewTaskImpl : public CliKeloViewImpl {
public:
    CliKeloViewTaskImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override;
    void checkUsage(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy& proxy) override;

private:
    std::string singleStateFilter() const;
    void printTable(kelo__TaskAttribute* records, int count) const;
    void printLong(const kelo__TaskAttribute& record) const;

    std::string appName_;
    std::string taskTag_;
    bool tagGiven_ = false;
    uint32_t sessionId_ = 0;
    uint32_t taskId_ = 0;
};

#endif
