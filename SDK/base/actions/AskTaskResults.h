#ifndef SDK_BASE_ASKTASKRESULTS_H
#define SDK_BASE_ASKTASKRESULTS_H

#include "SDK/base/core/InterfaceSmartPtr.h"
#include "SDK/base/actions/SessionAction.h"

#include <vector>

namespace kelo {

// A direct fetch: asks the session manager for up to a count of results
// (askTaskResults) and makes a task output handle of each result the answer
// carries; completes with the last result of the answer, or at once on
// askTaskResultsNotReady (no results); askTaskResultsFailed fails it with
// the manager's error. Each result handed over counts as delivered. A lost
// connection drops what an unfinished fetch gathered (the receipts rolled
// back) and asks again after the reconnection; a finished fetch keeps its
// handles. Any other answer of the session interface fails it (0x86004E72).
class AskTaskResults : public SessionAction {
public:
    AskTaskResults(IActionSession* session, uint32_t count);

    void execute() override;
    void returnTaskResult(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t count, uint32_t index,
                          corvCDRMarshal::Owned<TaskOutput> task) override;
    // A result the session must not hand out (its task awaits persistence):
    // it takes its place in the answer's count, its receipt is rolled back
    // and it is freed.
    void ignoreReturnTaskResult(corvCDRMarshal::Owned<ACE_CString> contextID, uint32_t count, uint32_t index,
                                corvCDRMarshal::Owned<TaskOutput> task);
    void askTaskResultsNotReady(corvCDRMarshal::Owned<ACE_CString> contextID) override;
    void askTaskResultsFailed(corvCDRMarshal::Owned<ACE_CString> contextID,
                              corvCDRMarshal::Owned<IVorErrorInfo> errorInfo) override;
    // Only traced.
    void returnAttributes(AttributeList&) override {}
    // A lost connection rolls the receipts of the collected results back and
    // drops them: the request is asked again after a reconnection.
    void disconnectSensed() override;

    void releaseSessionReference();
    // Read once the action has completed; copies.
    std::vector<InterfaceSmartPtr<IObjectUnknown>> getListOfUnknowns();
    std::vector<uint32_t> getListTaskIds();

protected:
    ~AskTaskResults() override;
    void postComplete() override;
    void answerNotExpected(const char* callback) override;

private:
    // Counts one result of an answer of count results; true when it was the last.
    bool countAnswered(uint32_t count);
    InterfaceSmartPtr<IActionSession> session();

    InterfaceSmartPtr<IActionSession> session_;
    const uint32_t requested_;
    uint32_t received_ = 0;
    std::vector<InterfaceSmartPtr<IObjectUnknown>> outputs_;
    std::vector<uint32_t> ids_;
};

}  // namespace kelo

#endif
