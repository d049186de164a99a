#ifndef VORPING_API_VORPINGWORKLOAD_H
#define VORPING_API_VORPINGWORKLOAD_H

#include "SDK/tools/vorping/api/VorpingAPI.h"

#include "SDK/cpp/Callbacks.h"
#include "SDK/cpp/Client.h"
#include "base/Referable.h"
#include "SDK/tools/vorping/TaskResultRecord.h"
#include "SDK/cpp/TimeHelpers.h"

#include <ace/Date_Time.h>
#include <ace/Recursive_Thread_Mutex.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorping_api {

// Work the pool can run.
class VorpingWork {
public:
    virtual ~VorpingWork() = default;
    virtual void run(int32_t testType) { (void)testType; }
    virtual int getPriority() { return 0; }
};

// A time mark that owns its calendar part.
struct OwnedTimeMark {
    uint64_t microseconds = 0;
    std::unique_ptr<ACE_Date_Time> date;
    void set(const kelo::TimeMark& mark) {
        microseconds = mark.microseconds;
        date.reset(mark.date);
    }
};

// One test run against one session: the caller's parameters, the connection
// and session, the records and the metrics.
class VorpingWorkload : public Referable, public VorpingWork {
public:
    VorpingWorkload();
    ~VorpingWorkload() override;
    VorpingWorkload(const VorpingWorkload&) = delete;
    VorpingWorkload& operator=(const VorpingWorkload&) = delete;

    // Reserves the parameters' memory need from the budget and returns it;
    // refuses a negative need and one the budget cannot hold.
    int64_t reserve(const vp_Workload_Params& params);
    void init(const vp_Workload_Params& params, int64_t memoryNeed);
    void validate(const vp_Workload_Params& params);
    void connect();

    void run(int32_t testType) override;

    void getProgress(vp_Progress& progress);
    vp_Error_Info* getStoredError();
    void getNextResults(int32_t maximum, vp_Task_Result** results, int32_t* count);
    void getMetrics(vp_Workload_Metrics& metrics);
    void getAssociatedResult(int32_t metric, vp_Task_Result** result);

    int32_t getId() const { return id_; }
    int32_t getTestType() const { return testType_; }
    const std::string& getSessionId() const { return sessionId_; }
    // The session, for the registry to close; null once dropped.
    kelo::KeloSmartPtr<kelo::Session> takeSession();
    // Closes and drops the session and connection before the client API
    // goes; the results stay for the queries.
    void dropConnection();

    // The clock of the runs; the metric step is tested apart with its own.
    static kelo::TimeMark now(bool withDate) { return kelo::getCurrentTime(withDate); }

private:
    void runSubmission();
    void runLatency();
    void sendTask(int32_t taskNumber);
    kelo::KeloSmartPtr<kelo::EnumItems> fetchOne();
    // The record of a successful output; throws the task's exception otherwise.
    vorping::TaskResultRecord recordOf(kelo::TaskOutputHandle& output);
    void append(const vorping::TaskResultRecord& record);
    void storeError(vp_Error_Info* error);
    vp_Task_Result* makeTaskResult(int index);
    void fillResult(const vorping::TaskResultRecord& record, vp_Task_Result& entry);
    void purgeConsumed();
    void freeKeptResults();

    std::string sessionTag_;
    std::string taskTag_;
    std::string application_;
    std::string sessionType_;
    std::string sessionId_;
    int32_t inputSize_ = 0;
    int32_t outputSize_ = 0;
    int32_t runTime_ = 0;
    int32_t commonDataSize_ = 0;
    int32_t numberOfTasks_ = 0;
    int32_t testType_ = 0;
    int32_t submitted_ = 0;
    int32_t completed_ = 0;
    int32_t efficiencyScale_ = 0;
    bool logTaskInfo_ = false;
    double cpuEfficiency_ = -1.0;
    double averageLatency_ = -1.0;
    double averageRoundTrip_ = -1.0;
    double minLatency_ = -1.0;
    double maxLatency_ = -1.0;
    double minRoundTrip_ = -1.0;
    double maxRoundTrip_ = -1.0;
    OwnedTimeMark runStart_;
    OwnedTimeMark lastFetch_;
    double averageProcessingTime_ = -1.0;
    double submissionRate_ = -1.0;
    vp_Task_Result* minLatencyResult_ = nullptr;
    vp_Task_Result* maxLatencyResult_ = nullptr;
    vp_Task_Result* minRoundTripResult_ = nullptr;
    vp_Task_Result* maxRoundTripResult_ = nullptr;
    std::string userName_;
    std::string password_;
    bool consumeCpu_ = false;
    kelo::KeloSmartPtr<kelo::Session> session_;
    kelo::KeloSmartPtr<kelo::Connection> connection_;
    std::vector<vorping::TaskResultRecord> records_;
    int32_t consumed_ = 0;
    bool resultsComplete_ = false;
    ACE_Recursive_Thread_Mutex lock_;
    std::unique_ptr<kelo::DefaultSecurityCallback> securityCallback_;
    int32_t id_ = 0;
    vp_Error_Info* storedError_ = nullptr;
    int64_t memoryNeed_ = 0;
    bool budgetExceeded_ = false;
    // Whether reserve took the need from the budget (the destructor gives it back).
    bool reserved_ = false;
};

}  // namespace vorping_api

#endif
