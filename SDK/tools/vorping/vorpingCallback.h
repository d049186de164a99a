#ifndef SDK_TOOLS_VORPING_VORPINGCALLBACK_H
#define SDK_TOOLS_VORPING_VORPINGCALLBACK_H

#include "SDK/tools/vorping/TaskResultRecord.h"
#include "SDK/cpp/kelo.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The result callback of an asynchronous run: each task result becomes a
// record (with the live line when details are shown), every result counts,
// and a session exception is remembered. The client library calls it on its
// own thread; the run polls and copies under the same lock.
class vorpingCallback : public kelo::SessionCallback {
public:
    vorpingCallback(bool displayDetail, const std::string& testType);
    ~vorpingCallback() override;

    // Never lets a KeloException out; counts the result whatever happened.
    void onResponse(kelo::KeloSmartPtr<kelo::TaskOutputHandle>& output) override;
    void onException(kelo::KeloException& exception) override;

    int32_t getResponseCount();
    bool noExceptionSeen();
    // Empties the count and the records; the exception flag stays set.
    void reset();
    // Appends the collected records, in order of arrival.
    void copyRecords(std::vector<vorping::TaskResultRecord>& out);

    // The output message does not echo the send time, so the run tells the
    // callback the send time of each task of the coming test run; a result
    // whose task number lies outside 1 to tasks is reported and left out.
    void beginRun(int32_t tasks);
    void noteSendTime(int32_t taskIndex, uint64_t sendTimeUs);

private:
    void printLiveLine(const vorping::TaskResultRecord& record);

    std::recursive_mutex lock_;
    int32_t responseCount_ = 0;
    bool exceptionSeen_ = false;
    const bool displayDetail_;
    const std::string testType_;
    std::vector<vorping::TaskResultRecord> records_;
    std::vector<uint64_t> sendTimesUs_;
};

#endif
