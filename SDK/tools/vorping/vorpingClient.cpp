#include "SDK/tools/vorping/vorpingClient.h"

#include "SDK/tools/vorping/DefaultCredential.h"
#include "SDK/tools/vorping/vorpingNumberRules.h"
#include "SDK/tools/vorping/vorpingOutput.h"
#include "SDK/tools/vorping/vorpingUsage.h"
#include "common/wire/VorVersion.h"

#include <cstdio>
#include <cstdlib>

const char* const kTestSubmission = "submission";
const char* const kTestEfficiency = "efficiency";
const char* const kTestTaskOverhead = "taskoverhead";

const char* testPrintedName(const std::string& testType) {
    if (testType == kTestSubmission) {
        return "Complete Workload Cycle";
    }
    if (testType == kTestEfficiency) {
        return "CPU Efficiency";
    }
    if (testType == kTestTaskOverhead) {
        return "Task Overhead";
    }
    return "";
}

namespace {

// word is the start of name (t, task and taskoverhead all name taskoverhead).
bool isPrefixOf(const std::string& word, const std::string& name) {
    return word.size() <= name.size() && name.compare(0, word.size(), word) == 0;
}

}  // namespace

vorpingClient::vorpingClient(const char* prefixes, const kelo::TimeMark& startTime)
    : ArgParser(prefixes), startTime_(startTime) {
    setDefaults();
}

vorpingClient::~vorpingClient() = default;

void vorpingClient::setDefaults() {
    for (const char* name : {"i", "o", "r", "c", "m", "n", "t", "u", "x", "s", "a", "g", "k", "T", "N"}) {
        addOption(ValueOption, name);
    }
    for (const char* name : {"d", "z", "h", "V", "p", "j"}) {
        addOption(FlagOption, name);
    }
    for (const char* name : {"f", "l"}) {
        addOption(OptionalValueOption, name);
    }
    usage_ = kVorpingUsage;
    settings_ = vorpingSettings();
    const char* root = std::getenv("KELO_HOME");
    settings_.installRoot = root != nullptr ? root : "";
    for (const char* key : {"NUMBER_OF_TASKS_PER_TESTRUN", "TASK_RUN_TIME_IN_MILLISECONDS", "INPUT_MSG_SIZE_IN_BYTES",
                            "OUTPUT_MESSAGE_SIZE_IN_BYTES", "COMMON_DATA_SIZE_IN_BYTES", "SESSION_TYPE", "CLIENT_TYPE",
                            "SVC_LOG_TAG", "SUMMARY_FILE_NAME", "LOG_REPORT"}) {
        optionSet_[key] = false;
    }
}

bool vorpingClient::isOptionSet(const std::string& key) const {
    const auto found = optionSet_.find(key);
    return found != optionSet_.end() && found->second;
}

void vorpingClient::printUsage() {
    printLine(usage_);
}

void vorpingClient::printVersionAndExit() {
    printLine(vor::versionLine());
    printLine(vor::noticeLine());
    std::fflush(stdout);
    std::exit(0);
}

bool vorpingClient::selectTestType(const std::string& word) {
    int32_t tasks = 0;
    int32_t runTimeMs = 0;
    int32_t commonDataSize = 0;
    if (isPrefixOf(word, kTestTaskOverhead)) {
        settings_.testType = kTestTaskOverhead;
        tasks = 20;
    } else if (isPrefixOf(word, kTestEfficiency)) {
        settings_.testType = kTestEfficiency;
        tasks = 10000;
        runTimeMs = 1000;
        commonDataSize = 100;
    } else {
        refuse("Wrong test type. Enter \"taskoverhead\" ");
        return false;
    }
    // What the command line has already set stays; a later option still wins.
    if (!isOptionSet("NUMBER_OF_TASKS_PER_TESTRUN")) {
        settings_.tasksPerRun = tasks;
    }
    if (!isOptionSet("TASK_RUN_TIME_IN_MILLISECONDS")) {
        settings_.runTimeMs = runTimeMs;
    }
    if (!isOptionSet("INPUT_MSG_SIZE_IN_BYTES")) {
        settings_.inputSize = 1024;
    }
    if (!isOptionSet("OUTPUT_MESSAGE_SIZE_IN_BYTES")) {
        settings_.outputSize = 1024;
    }
    if (!isOptionSet("COMMON_DATA_SIZE_IN_BYTES")) {
        settings_.commonDataSize = commonDataSize;
    }
    if (!isOptionSet("SESSION_TYPE")) {
        settings_.sessionType = "UnrecoverableNoHistoricalData";
    }
    return true;
}

bool vorpingClient::applyOption(const std::string& name, const std::string& value) {
    if (const NumberRule* rule = numberRuleForOption(name)) {
        const int32_t number = parseNumber(value);
        const std::string refusal = numberRangeError(*rule, number, true);
        if (!refusal.empty()) {
            refuse(refusal);
            return false;
        }
        settings_.*(rule->field) = number;
        mark(rule->key);
        return true;
    }
    if (name == "t") {
        if (value != "sync" && value != "async") {
            refuse("error client type.");
            return false;
        }
        settings_.synchronous = value == "sync";
        mark("CLIENT_TYPE");
    } else if (name == "z") {
        settings_.consumeCpu = true;
        mark("SERVICE_USE_REAL_CPU");
    } else if (name == "d") {
        settings_.showDetails = false;
    } else if (name == "h") {
        printUsage();
        std::fflush(stdout);
        std::exit(0);
    } else if (name == "V") {
        printVersionAndExit();
    } else if (name == "u") {
        settings_.userName = value;
        mark("USERNAME");
    } else if (name == "x") {
        // Seen by every local user in the process list; the default-credential
        // file keeps the password off the command line.
        settings_.password = value;
        mark("PASSWORD");
    } else if (name == "a") {
        settings_.applicationName = value;
        mark("APPLICATION_NAME");
    } else if (name == "l") {
        if (!value.empty()) {
            settings_.summaryFileName = value;
            mark("SUMMARY_FILE_NAME");
        } else {
            settings_.summaryFileName = "vorping.summary";
        }
        mark("LOG_REPORT");
    } else if (name == "f") {
        settings_.configFileName = value.empty() ? "vorping.conf" : value;
    } else if (name == "p") {
        mark("HOST_STATUS");
    } else if (name == "g") {
        settings_.sessionTag = value;
        mark("SESSION_TAG");
    } else if (name == "j") {
        mark("SVC_LOG_TAG");
    } else if (name == "k") {
        settings_.taskTag = value;
        mark("TASK_TAG");
    } else if (name == "s") {
        settings_.sessionType = value;
        mark("SESSION_TYPE");
    } else if (name == "T") {
        return selectTestType(value);
    } else if (name == "N") {
        const int32_t cpus = parseNumber(value);
        if (cpus == 0) {
            refuse("Number of CPUs cannot be 0.");
            return false;
        }
        settings_.cpuCount = cpus;
    } else {
        return false;
    }
    return true;
}

void vorpingClient::loadDefaultCredential() {
    const DefaultCredential credential = readDefaultCredential(settings_.installRoot);
    if (credential.state == DefaultCredential::State::Rejected) {
        printLine(credential.path + ": not used: it must be readable by its owner only.");
    }
    if (!isOptionSet("USERNAME")) {
        settings_.userName = credential.userName;
    }
    if (!isOptionSet("PASSWORD")) {
        settings_.password = credential.password;
    }
}
