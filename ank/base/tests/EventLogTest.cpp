// The event-log writer, seen through a probe program run under a daemon's
// name ("mox") and under another name: which levels reach the system log.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Runs the probe with the environment assignments in front.
std::string runProbe(const std::string& name, const std::string& environment) {
    std::string command = "env -u QRT_LOG_MASK_WIN -u QS_JOBPID -u QRB_JOBID -u ANK_CLUSTER_ID -u QRT_CLUSTER_ID " +
                          environment + " " + ANKBASE_EVENTLOG_PROBE_DIR + "/" + name + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe)) out += buffer;
    int status = pclose(pipe);
    if (status != 0) out += "exit " + std::to_string(status);
    return out;
}

TEST(EventLog, ThresholdDaemonNameAndJobs) {
    struct Case {
        const char* name;
        const char* environment;
        const char* expected;
    } cases[] = {
        {"mox", "", "3|Corvane MOX |level 3\n"},
        {"mox", "QRT_LOG_MASK_WIN=LOG_ERR", "3|Corvane MOX |level 3\n"},
        {"mox", "QRT_LOG_MASK_WIN=LOG_WARNING",
         "3|Corvane MOX |level 3\n4|Corvane MOX |level 4\n"},
        {"mox", "QRT_LOG_MASK_WIN=LOG_INFO ANK_CLUSTER_ID=c7",
         "3|Corvane MOX c7|level 3\n4|Corvane MOX c7|level 4\n6|Corvane MOX c7|level 6\n"},
        {"mox", "QRT_LOG_MASK_WIN=LOG_DEBUG", ""},
        {"mox", "QRB_JOBID=12", ""},
        {"mox", "QS_JOBPID=12", ""},
        {"other", "QRT_LOG_MASK_WIN=LOG_INFO", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runProbe(c.name, c.environment), c.expected) << c.name << " " << c.environment;
}

}  // namespace
