#ifndef SDK_TOOLS_VORPING_VORPINGCLIENT_H
#define SDK_TOOLS_VORPING_VORPINGCLIENT_H

#include "SDK/tools/vorping/ArgParser.h"
#include "SDK/tools/vorping/TaskResultRecord.h"
#include "SDK/cpp/TimeHelpers.h"
#include "SDK/tools/vorping/vorpingHostStatus.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The test types and their printed names.
extern const char* const kTestSubmission;    // "Complete Workload Cycle"
extern const char* const kTestEfficiency;    // "CPU Efficiency"
extern const char* const kTestTaskOverhead;  // "Task Overhead"
// The printed name of a test type; "" for a text that names none.
const char* testPrintedName(const std::string& testType);

// What one run of the diagnostic client works with: defaults, then the
// command line, then the configuration file.
struct vorpingSettings {
    int32_t inputSize = 64;
    int32_t outputSize = 128;
    int32_t runTimeMs = 50;
    int32_t commonDataSize = 0;
    int32_t tasksPerRun = 20;
    int32_t testRuns = 1;
    bool synchronous = false;
    bool consumeCpu = false;
    bool showDetails = true;
    std::string userName;
    std::string password;
    std::string applicationName = "vorping4.0";
    std::string sessionType = "RecoverableAllHistoricalData";
    std::string sessionTag;
    std::string taskTag;
    std::string summaryFileName = "vorping.summary";
    std::string configFileName;
    std::string testType = kTestSubmission;
    int32_t cpuCount = 0;  // 0: not given
    std::string installRoot;
    std::string sessionId;
};

// The diagnostic client: its options, settings and configuration file, and
// the run that uses them.
namespace kelo {
inline namespace cppapi {
class Session;
}
}  // namespace kelo
class vorpingCallback;
struct RunTimes;

class vorpingClient : public ArgParser {
public:
    // startTime: the mark the process entry took; it outlives the client.
    vorpingClient(const char* prefixes, const kelo::TimeMark& startTime);
    ~vorpingClient() override;

    // words: the command line after the program name. 0 when every task of
    // every test run completed; otherwise 1, the reason on standard error.
    int run(int count, const char* const* words);
    // Why the run failed; "" when it did not.
    const std::string& failure() const { return failure_; }

    bool applyOption(const std::string& name, const std::string& value) override;
    void printUsage() override;

    // True also when no file is named; on false the failing line's message
    // has been printed.
    bool readConfigFile();
    // The default credential for what the command line left out (-u, -x);
    // the run calls it just before it connects.
    void loadDefaultCredential();

    const vorpingSettings& settings() const { return settings_; }
    // Whether the command line set a configuration key (or switch).
    bool isOptionSet(const std::string& key) const;
    const kelo::TimeMark& startTime() const { return startTime_; }
    const HostTable& hostTable() const { return hostTable_; }

private:
    void setDefaults();
    void mark(const std::string& key) { optionSet_[key] = true; }
    bool selectTestType(const std::string& word);
    bool applyConfigEntry(const std::string& key, const std::string& value);
    [[noreturn]] void printVersionAndExit();
    void clearOption(const std::string& key) { optionSet_[key] = false; }

    // The parts of run.
    void printBanner();
    void printTestHeader(int32_t run);
    void prepareHostStatus();
    void runCompleteWorkload(kelo::Session& session, vorpingCallback& callback, RunTimes& times,
                             std::vector<vorping::TaskResultRecord>& results);
    void runTaskOverhead(kelo::Session& session, RunTimes& times, std::vector<vorping::TaskResultRecord>& results);
    void sendTask(kelo::Session& session, int32_t index, bool logTaskInfo, std::vector<uint64_t>& sendTimes,
                  vorpingCallback* callback);
    bool hostStatusMode() const { return isOptionSet("HOST_STATUS"); }
    // Keeps the first reason the run failed.
    void fail(const std::string& reason);
    // The exit status of a run that ends now: the reason printed.
    int endRun();

    const kelo::TimeMark& startTime_;
    vorpingSettings settings_;
    std::map<std::string, bool> optionSet_;
    std::string usage_;
    HostTable hostTable_;
    std::string failure_;
};

#endif
