#ifndef CLI_R_KELOVIEW_CLIKELOVIEWAPPIMPL_H
#define CLI_R_KELOVIEW_CLIKELOVIEWAPPIMPL_H

#include "CLI_R/keloview/CliKeloViewImpl.h"

struct kelo__AppAttribute;

// keloview app: the applications the director knows, as a table, as the
// long listing of one application or as its profile.
class CliKeloViewAppImpl : public CliKeloViewImpl {
public:
    CliKeloViewAppImpl();
    void getUserInput(CliCmdLine& cmdLine) override;
    void prepareInput() override;
    void checkUsage(CliCmdLine& cmdLine) override;
    int executeSubCmd(CliSoapProxy& proxy) override;

    // The profile without its version and package-version sections; sets
    // damaged when "<Version>" has no closing.
    static std::string stripProfile(const std::string& profile, bool& damaged);

private:
    void printTable(kelo__AppAttribute* records, int count) const;
    void printLong(const kelo__AppAttribute& record) const;
    void printProfile(const kelo__AppAttribute& record) const;

    std::string appName_;
    std::string consumerId_;
    bool consumerGiven_ = false;
    bool profileFlag_ = false;
};

#endif
