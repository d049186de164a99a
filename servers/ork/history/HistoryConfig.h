#ifndef SERVERS_ORK_HISTORY_HISTORYCONFIG_H
#define SERVERS_ORK_HISTORY_HISTORYCONFIG_H

#include "profile/IHistoryConfig.h"

// The data-history settings of one application, with the library's defaults:
// retry delay 1 s, poll frequency 10 s, file switch every 24 hours or
// 100 MB, path "<base>/history", application name "HistoryLogger", lasting
// period 96 hours, delimiter ",". The base directory completes relative
// paths: "." unless the full orchestration layer runs and ANK_CONFDIR is
// set (then "<ANK_CONFDIR>/../../kelo/work"). Written while the profile is
// read, then only read: no lock.
class HistoryConfig : public IHistoryConfig {
public:
    HistoryConfig();
    // The maker the profile library calls (vor::setHistoryConfigMaker).
    static IHistoryConfig* make();

    const uint32_t* getRetryDelay() const override { return &retryDelay_; }
    const uint32_t* getPollFrequency() const override { return &pollFrequency_; }
    double getFileSwitchTime() const override { return fileSwitchTime_; }
    const uint64_t* getFileSwitchSize() const override { return &fileSwitchSize_; }
    const ACE_CString& getPath() const override { return path_; }
    const ACE_CString& getApplicationName() const override { return applicationName_; }
    double getLastingPeriod() const override { return lastingPeriod_; }
    char getDelimiter() const override { return delimiter_; }
    void setApplicationName(const ACE_CString& name) override { applicationName_ = name; }
    void parse(const xercesc::DOMNode* element) override;
    void setFileSwitchTime(double seconds) override { fileSwitchTime_ = seconds; }
    void setFileSwitchSize(uint32_t bytes) override { fileSwitchSize_ = bytes; }
    // ioRetryDelay, pollFrequency, fileSwitchTime (hours), fileSwitchSize
    // (MB), path, lastingPeriodInSeconds, lastingPeriod (hours), delimiter;
    // other names are ignored. Values are converted as they stand.
    void setAttribute(const ACE_CString& name, const ACE_CString& value) override;

private:
    void setPath(const ACE_CString& value);

    uint32_t retryDelay_ = 1;
    uint32_t pollFrequency_ = 10;
    double fileSwitchTime_ = 86400.0;
    uint64_t fileSwitchSize_ = 104857600;
    ACE_CString baseDirectory_;
    ACE_CString path_;
    ACE_CString applicationName_ = "HistoryLogger";
    double lastingPeriod_ = 345600.0;
    char delimiter_ = ',';
};

#endif
