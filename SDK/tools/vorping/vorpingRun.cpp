// The run of the diagnostic client: connect, one session, the test runs and
// their reports, release.
#include "SDK/base/core/KeloEntryPoints.h"
#include "SDK/cpp/kelo.h"
#include "SDK/tools/vorping/vorpingCallback.h"
#include "SDK/tools/vorping/vorpingClient.h"
#include "SDK/tools/vorping/vorpingDetailReport.h"
#include "SDK/tools/vorping/vorpingMessages.h"
#include "SDK/tools/vorping/vorpingOutput.h"
#include "SDK/tools/vorping/vorpingReports.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <memory>

namespace {

const std::string vorpingRunKDashes(60, '-');
const int32_t kAuthenticationFailed = 90008;
const int kSessionFlagsSync = 0x105;
const int kSessionFlagsAsync = 9;

std::string runUpperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The session is released before the callback it calls, the connection
// after its session, and the library last.
struct RunObjects {
    kelo::KeloSmartPtr<kelo::Session> session;
    std::unique_ptr<vorpingCallback> callback;
    kelo::KeloSmartPtr<kelo::Connection> connection;
    std::unique_ptr<kelo::DefaultSecurityCallback> security;

    void release() {
        session = nullptr;
        callback.reset();
        connection = nullptr;
        security.reset();
    }
};

}  // namespace

void vorpingClient::printBanner() {
    if (hostStatusMode()) {
        printLine("Checking the status of the compute nodes. It may take a while...");
        return;
    }
    printLine(vorpingRunKDashes);
    printLine("Voralis Ping Utility.");
    printLine("");
    printLine("Use this utility to test and verify that components are working and responsive. ");
    printLine("Vary the workload to try out different Voralis workload conditions. ");
    printLine("This client/service was developed using Voralis Solo Edition APIs.");
    printLine("");
}

void vorpingClient::printTestHeader(int32_t run) {
    std::cout << vorpingRunKDashes << std::endl;
    std::cout << "Test Run " << run + 1 << "." << std::endl;
    std::cout << "Test for: " << testPrintedName(settings_.testType) << std::endl;
    std::cout << "Sending " << settings_.tasksPerRun << " tasks and retrieving replies..." << std::endl;
    std::cout << std::endl;
}

void vorpingClient::prepareHostStatus() {
    const bool read = readAgentHosts(agentFilePath(settings_.installRoot), hostTable_);
    if (!read) {
        printLine("Can not read host information from $KELO_HOME/conf/rud_resource.conf. Host info is available "
                  "only for compute hosts in 'ok' status.");
    }
    settings_.runTimeMs = 2000;
    settings_.tasksPerRun = hostStatusTaskCount(hostTable_, read);
    settings_.inputSize = 64;
    settings_.outputSize = 128;
    settings_.commonDataSize = 0;
    settings_.synchronous = false;
    settings_.consumeCpu = false;
    settings_.showDetails = false;
    clearOption("SUMMARY_FILE_NAME");
}

void vorpingClient::sendTask(kelo::Session& session, int32_t index, bool logTaskInfo,
                             std::vector<uint64_t>& sendTimes, vorpingCallback* callback) {
    sendTimes[index] = kelo::getCurrentTime(false).microseconds;
    if (callback != nullptr) {
        callback->noteSendTime(index, sendTimes[index]);
    }
    vorpingInputMessage input(index + 1, settings_.inputSize, settings_.outputSize, settings_.runTimeMs,
                              settings_.consumeCpu, logTaskInfo, sendTimes[index]);
    kelo::TaskSubmissionAttributes attributes;
    attributes.setTaskInput(&input);
    if (!settings_.taskTag.empty()) {
        attributes.setTaskTag(settings_.taskTag.c_str());
    }
    kelo::KeloSmartPtr<kelo::TaskInputHandle> sent(session.sendTaskInput(attributes));
}

namespace {

// One fetched output as a record; false (and the reason printed) when the
// task failed or its number has no send time.
bool takeOutput(kelo::TaskOutputHandle& output, const std::vector<uint64_t>& sendTimes,
                vorping::TaskResultRecord& record) {
    if (!output.isSuccessful()) {
        kelo::KeloExceptionPtr error(output.getException());
        printLine(std::string("Task failed: ") + error->what() + ".");
        return false;
    }
    vorpingOutputMessage message;
    output.populateTaskOutput(&message);
    const int32_t tasks = static_cast<int32_t>(sendTimes.size());
    if (message.getTaskId() < 1 || message.getTaskId() > tasks) {
        printLine(taskNumberOutsideText(message.getTaskId(), tasks));
        return false;
    }
    record.taskId = message.getTaskId();
    record.servicePid = message.getServicePid();
    record.computeHost = message.getComputeHost() != nullptr ? message.getComputeHost() : "";
    record.submitTimeUs = sendTimes[record.taskId - 1];
    record.processingTimeUs = message.getProcessingTimeUs();
    return true;
}

}  // namespace

void vorpingClient::runCompleteWorkload(kelo::Session& session, vorpingCallback& callback, RunTimes& times,
                                        std::vector<vorping::TaskResultRecord>& results) {
    const int32_t tasks = settings_.tasksPerRun;
    std::vector<uint64_t> sendTimes(tasks > 0 ? static_cast<size_t>(tasks) : 0, 0);
    vorpingCallback* asyncCallback = settings_.synchronous ? nullptr : &callback;
    if (asyncCallback != nullptr) {
        asyncCallback->beginRun(tasks);
    }
    RunTimes::set(times.runStart, kelo::getCurrentTime(true));
    for (int32_t i = 0; i < tasks; ++i) {
        sendTask(session, i, isOptionSet("SVC_LOG_TAG"), sendTimes, asyncCallback);
    }
    RunTimes::set(times.allSent, kelo::getCurrentTime(true));

    if (asyncCallback == nullptr) {
        kelo::KeloSmartPtr<kelo::EnumItems> outputs;
        if (tasks > 0) {
            outputs = session.fetchTaskOutput(static_cast<unsigned>(tasks), __constTimeoutInfinite());
        }
        // One mark for every record: the moment the single fetch returned.
        RunTimes::set(times.lastOutput, kelo::getCurrentTime(true));
        kelo::KeloSmartPtr<kelo::TaskOutputHandle> output;
        while (outputs && outputs->getNext(output)) {
            vorping::TaskResultRecord record;
            if (takeOutput(*output, sendTimes, record)) {
                record.receiveTimeUs = times.lastOutput.microseconds;
                results.push_back(record);
            }
        }
        if (settings_.showDetails) {
            printDetailHeader(std::cout, settings_.testType, true);
            printTaskDetails(std::cout, results);
        }
        return;
    }

    while (callback.getResponseCount() < tasks && callback.noExceptionSeen()) {
        kelo::sleepMilliseconds(100);
    }
    RunTimes::set(times.lastOutput, kelo::getCurrentTime(true));
    callback.copyRecords(results);
    for (vorping::TaskResultRecord& record : results) {
        record.submitTimeUs = sendTimes[record.taskId - 1];  // the callback kept only numbers in range
    }
    callback.reset();
}

void vorpingClient::runTaskOverhead(kelo::Session& session, RunTimes& times,
                                    std::vector<vorping::TaskResultRecord>& results) {
    const int32_t tasks = settings_.tasksPerRun;
    std::vector<uint64_t> sendTimes(tasks > 0 ? static_cast<size_t>(tasks) : 0, 0);
    std::vector<uint64_t> receiveTimes(sendTimes.size(), 0);
    RunTimes::set(times.runStart, kelo::getCurrentTime(true));
    if (settings_.showDetails) {
        printDetailHeader(std::cout, settings_.testType, true);
    }
    for (int32_t i = 0; i < tasks; ++i) {
        sendTask(session, i, true, sendTimes, nullptr);
        kelo::KeloSmartPtr<kelo::EnumItems> outputs(session.fetchTaskOutput(1, __constTimeoutInfinite()));
        receiveTimes[i] = kelo::getCurrentTime(false).microseconds;
        kelo::KeloSmartPtr<kelo::TaskOutputHandle> output;
        if (!outputs->getNext(output)) {
            continue;
        }
        vorping::TaskResultRecord record;
        if (takeOutput(*output, sendTimes, record)) {
            // Paired with this task's own marks: one task is in flight.
            record.submitTimeUs = sendTimes[i];
            record.receiveTimeUs = receiveTimes[i];
            results.push_back(record);
            if (settings_.showDetails) {
                printTaskOverheadRow(std::cout, record);
            }
        }
    }
    std::cout << std::endl;
    RunTimes::set(times.lastOutput, kelo::getCurrentTime(true));
}

void vorpingClient::fail(const std::string& reason) {
    if (failure_.empty()) {
        failure_ = reason.empty() ? "the run failed." : reason;
    }
}

int vorpingClient::endRun() {
    std::cout.flush();
    if (failure_.empty()) {
        return 0;
    }
    printReason(failure_);
    return 1;
}

int vorpingClient::run(int count, const char* const* words) {
    if (!parse(count, words)) {
        fail(refusal().empty() ? "the command line was refused." : refusal());
        return endRun();
    }
    if (settings_.consumeCpu && settings_.testType != kTestSubmission) {
        refuse("The option to consume CPU cycles cannot be combined with \"-T\".");
        fail(refusal());
        return endRun();
    }
    if (!settings_.synchronous && settings_.testType == kTestTaskOverhead && isOptionSet("CLIENT_TYPE")) {
        refuse("The option to run asynchronous vorping client cannot be combined with taskoverhead test.");
        fail(refusal());
        return endRun();
    }
    printBanner();
    // Host-status mode logs on with the ordinary credential: no account of
    // its own is built in.
    if (!hostStatusMode() && !readConfigFile()) {
        const std::string text = "error when read the configuration file: " + settings_.configFileName + ".";
        printLine(text);
        fail(text);
        return endRun();
    }
    const bool summaryNamed = isOptionSet("SUMMARY_FILE_NAME");
    loadDefaultCredential();

    RunObjects objects;
    try {
        kelo::initialize();
        objects.security.reset(
            new kelo::DefaultSecurityCallback(settings_.userName.c_str(), settings_.password.c_str()));
        try {
            objects.connection = kelo::connect(settings_.applicationName.c_str(), objects.security.get());
        } catch (kelo::KeloException& e) {
            if (hostStatusMode() && runUpperCase(e.what()).find("SECURITY") != std::string::npos) {
                const std::string text = "'-p' option can only be used in Voralis Solo Edition.";
                printLine(text);
                fail(text);
                kelo::uninitialize();
                objects.release();
                return endRun();
            }
            throw;
        }

        if (hostStatusMode()) {
            prepareHostStatus();
        } else {
            printConfigurationBlock(std::cout, settings_);
            printConnectionBlock(std::cout, settings_);
        }

        objects.callback.reset(new vorpingCallback(settings_.showDetails, settings_.testType));
        std::unique_ptr<vorpingCommonData> commonData;
        if (settings_.commonDataSize > 0) {
            commonData.reset(new vorpingCommonData(settings_.commonDataSize));
        }
        kelo::SessionCreationAttributes attributes;
        attributes.setSessionName("vorping");
        attributes.setSessionType(settings_.sessionType.c_str());
        if (commonData) {
            attributes.setCommonData(commonData.get());
        }
        if (!settings_.sessionTag.empty()) {
            attributes.setMetadata(settings_.sessionTag.c_str());
        }
        if (!settings_.synchronous && settings_.testType == kTestTaskOverhead) {
            settings_.synchronous = true;
        }
        if (settings_.synchronous) {
            attributes.setSessionFlags(kSessionFlagsSync);
        } else {
            attributes.setSessionFlags(kSessionFlagsAsync);
            attributes.setSessionCallback(objects.callback.get());
        }
        objects.session = objects.connection->createSession(attributes);
        commonData.reset();
        settings_.sessionId = objects.session->getId();
        if (!hostStatusMode()) {
            printSessionBlock(std::cout, settings_);
        }

        bool success = true;
        for (int32_t run = 0; run < settings_.testRuns; ++run) {
            if (!hostStatusMode()) {
                printTestHeader(run);
            }
            RunTimes times;
            std::vector<vorping::TaskResultRecord> results;
            if (settings_.testType == kTestTaskOverhead) {
                runTaskOverhead(*objects.session, times, results);
            } else {
                runCompleteWorkload(*objects.session, *objects.callback, times, results);
            }
            if (hostStatusMode()) {
                markHosts(hostTable_, results);
            }
            if (static_cast<int64_t>(results.size()) < settings_.tasksPerRun) {
                fail("test run " + std::to_string(run + 1) + ": " + std::to_string(results.size()) + " of " +
                     std::to_string(settings_.tasksPerRun) + " tasks completed.");
            }
            if (!hostStatusMode() && !results.empty()) {
                success &= printRunSummary(std::cout, results, run + 1, times, settings_, startTime_);
            }
            if (run == 0 && isOptionSet("LOG_REPORT") && !summaryNamed) {
                settings_.summaryFileName += "." + makeDateStamp();
            }
            if (isOptionSet("LOG_REPORT")) {
                if (!results.empty()) {
                    success &= writeRunReport(std::cout, results, run + 1, times, run > 0, settings_, startTime_);
                } else {
                    clearOption("SUMMARY_FILE_NAME");
                    clearOption("LOG_REPORT");
                }
            }
            // The exception flag stays set for the callback's life: a later
            // run would stop waiting at once and pair the late results of
            // this one with its own send times.
            if (!objects.callback->noExceptionSeen()) {
                break;
            }
            if (run < settings_.testRuns - 1) {
                printLine(" sleep for 5 seconds.");
                std::cout.flush();
                kelo::sleepSeconds(5);
            }
        }

        if (!success) {
            printLine("error occurs when write reports.");
            fail("error occurs when write reports.");
        }
        if (!hostStatusMode() && (isOptionSet("SUMMARY_FILE_NAME") || isOptionSet("LOG_REPORT"))) {
            printLine("");
            printLine("Check " + settings_.summaryFileName + " for results. ");
            printLine("");
        }
        if (hostStatusMode()) {
            printHostTable(std::cout, hostTable_);
        }
        objects.release();
        kelo::uninitialize();
    } catch (kelo::KeloException& e) {
        const std::string text = e.getErrorCode() == kAuthenticationFailed
                                     ? "Security error: Authentication failed, Incorrect user name or password, or "
                                       "the clock settings of the client host and management host differ."
                                     : e.what();
        printLine("exception caught ... " + text);
        fail(text);
        objects.release();
        kelo::uninitialize();
    }
    return endRun();
}
