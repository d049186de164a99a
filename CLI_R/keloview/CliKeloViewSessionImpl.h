#ifndef CLI_R_KELOVIEW_CLIKELOVIEWSESSIONIMPL_H
#define CLI_R_KELOVIEW_CLIKELOVIEWSESSIONIMPL_H

#include "CLI_R/keloview/CliKeloViewImpl.h"

struct kelo__SessionAttribute;

// keloview session: the sessions of one application, as a table, or the
// long listing of one session.
class CliKeloViewSessionImpl : public CliKeloViewImpl {
public:
    CliKeloViewSessionImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override;
    void checkUsage(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy& proxy) override;

private:
    void buildFilter();
    void printTable(kelo__SessionAttribute* records, int count) const;
    void printLong(const kelo__SessionAttribute& record) const;

    std::string appName_;
    uint32_t sessionId_ = 0;
    std::string userName_;
    bool userGiven_ = false;
    std::string sessionTag_;
    bool tagGiven_ = false;
};

#endif
