// A workload's creation, connection and end.
#include "SDK/tools/vorping/api/VorpingWorkload.h"

#include "SDK/tools/vorping/api/ErrorRecords.h"
#include "SDK/tools/vorping/api/WorkerPool.h"
#include "SDK/tools/vorping/vorpingMessages.h"

#include <ace/Guard_T.h>

namespace vorping_api {

namespace {

typedef ACE_Guard<ACE_Recursive_Thread_Mutex> Guard;

const long kMaxSize = 300000000;
const long kMaxRunTime = 86400000;
const long kMaxTasks = 1000000;
// SendSync 1 and ReceiveSync 4, with 0x100.
const int kSessionFlags = 0x105;
const char* const kDefaultApplication = "vorping4.0";

std::string textOf(const char* text) { return text != nullptr ? text : ""; }

std::string sessionTypeOf(const vp_Workload_Params& params) {
    if (params.testType == 0) return textOf(params.sessionTypeName);
    switch (params.sessionTypeId) {
    case 0: return "RecoverableAllHistoricalData";
    case 1: return "RecoverableNoHistoricalData";
    case 2: return "UnrecoverableAllHistoricalData";
    case 3: return "UnrecoverableNoHistoricalData";
    default: return "";
    }
}

}  // namespace

VorpingWorkload::VorpingWorkload() = default;

VorpingWorkload::~VorpingWorkload() {
    records_.clear();
    securityCallback_.reset();
    {
        Guard guard(budgetLock());
        if (reserved_ && !budgetExceeded_) releaseMemory(memoryNeed_);
    }
    vp_freeErrorInfo(&storedError_);
    freeKeptResults();
    session_ = nullptr;
    connection_ = nullptr;
}

int64_t VorpingWorkload::reserve(const vp_Workload_Params& params) {
    Guard guard(budgetLock());
    const int64_t need =
        (static_cast<int64_t>(params.inputSize) + params.outputSize) * params.numberOfTasks + params.commonDataSize;
    if (need < 0) {
        throwGenericFailure(
            "The combination of parameter values resulted in a buffer overflow. Choose smaller values before running "
            "Vorping again.");
    }
    budgetExceeded_ = reserveMemory(need);
    if (budgetExceeded_) {
        throwGenericFailure("Vorping failed to run because it will consume more memory than the  \"%ld\" byte(s) "
                            "that are currently allotted. Decrease the values you specified and try again.",
                            static_cast<long>(memoryBudget()));
    }
    memoryNeed_ = need;
    reserved_ = true;
    return need;
}

void VorpingWorkload::validate(const vp_Workload_Params& params) {
    if (params.inputSize < 0) throwGenericFailure("Specify an input of 0 or more.");
    if (params.inputSize > kMaxSize)
        throwGenericFailure("Specify a size of input that is less than %ld bytes.", kMaxSize);
    if (params.outputSize < 0) throwGenericFailure("Specify an output of 0 or more.");
    if (params.outputSize > kMaxSize)
        throwGenericFailure("Specify a size of output that is less than %ld bytes.", kMaxSize);
    if (params.commonDataSize < 0) throwGenericFailure("Specify a common data size of 0 or more.");
    if (params.commonDataSize > kMaxSize)
        throwGenericFailure("Specify a common data size that is less than %ld bytes.", kMaxSize);
    if (params.runTime < 0) throwGenericFailure("Specify a runtime value of 0 or more.");
    if (params.runTime > kMaxRunTime)
        throwGenericFailure("Specify a runtime value that is less than %ld milliseconds.", kMaxRunTime);
    if (params.numberOfTasks < 1) throwGenericFailure("Specify a number of tasks of 1 or more.");
    if (params.numberOfTasks > kMaxTasks)
        throwGenericFailure("Specify a smaller number of tasks. The current number of tasks is more than %ld bytes.",
                            kMaxTasks);
}

void VorpingWorkload::init(const vp_Workload_Params& params, int64_t memoryNeed) {
    validate(params);
    sessionTag_ = textOf(params.sessionTag);
    taskTag_ = textOf(params.taskTag);
    application_ = params.appName != nullptr ? params.appName : kDefaultApplication;
    userName_ = textOf(params.userName);
    password_ = textOf(params.password);
    inputSize_ = params.inputSize;
    outputSize_ = params.outputSize;
    runTime_ = params.runTime;
    commonDataSize_ = params.commonDataSize;
    numberOfTasks_ = params.numberOfTasks;
    testType_ = params.testType;
    efficiencyScale_ = params.efficiencyScale;
    consumeCpu_ = params.consumeCpu != 0;
    logTaskInfo_ = params.logTaskInfo != 0;
    memoryNeed_ = memoryNeed;
    sessionType_ = sessionTypeOf(params);
    {
        Guard guard(lock_);
        submitted_ = completed_ = 0;
        cpuEfficiency_ = averageLatency_ = averageRoundTrip_ = -1.0;
        minLatency_ = maxLatency_ = minRoundTrip_ = maxRoundTrip_ = -1.0;
        averageProcessingTime_ = submissionRate_ = -1.0;
        freeKeptResults();
        consumed_ = 0;
        resultsComplete_ = false;
    }
    securityCallback_.reset(new kelo::DefaultSecurityCallback(userName_.c_str(), password_.c_str()));
    id_ = nextWorkloadId();
}

// The free connect of the client API stands for its factory's connect, and
// the session tag is the session's metadata.
void VorpingWorkload::connect() {
    connection_ = kelo::connect(application_.c_str(), securityCallback_.get());
    std::unique_ptr<vorpingCommonData> commonData;
    if (commonDataSize_ > 0) commonData.reset(new vorpingCommonData(commonDataSize_));
    kelo::SessionCreationAttributes attributes;
    attributes.setSessionName("vorping");
    attributes.setSessionType(sessionType_.c_str());
    if (commonData) attributes.setCommonData(commonData.get());
    attributes.setMetadata(sessionTag_.c_str());
    attributes.setSessionFlags(kSessionFlags);
    session_ = connection_->createSession(attributes);
    sessionId_ = session_->getId();
}

void VorpingWorkload::getProgress(vp_Progress& progress) {
    Guard guard(lock_);
    progress.numberOfTasks = numberOfTasks_;
    progress.submitted = submitted_;
    progress.completed = completed_;
}

vp_Error_Info* VorpingWorkload::getStoredError() {
    Guard guard(lock_);
    return cloneError(storedError_);
}

kelo::KeloSmartPtr<kelo::Session> VorpingWorkload::takeSession() {
    Guard guard(lock_);
    kelo::KeloSmartPtr<kelo::Session> session = session_;
    session_ = nullptr;
    return session;
}

void VorpingWorkload::dropConnection() {
    kelo::KeloSmartPtr<kelo::Session> session = takeSession();
    if (session) {
        try {
            session->close(1);
        } catch (const kelo::KeloException&) {
            // Closed already by the run, or its connection is gone.
        }
    }
    session = nullptr;
    Guard guard(lock_);
    connection_ = nullptr;
}

void VorpingWorkload::freeKeptResults() {
    vp_freeTaskResults(&minLatencyResult_);
    vp_freeTaskResults(&maxLatencyResult_);
    vp_freeTaskResults(&minRoundTripResult_);
    vp_freeTaskResults(&maxRoundTripResult_);
}

}  // namespace vorping_api
