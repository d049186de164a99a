#ifndef SDK_BASE_CONFIRMTASKRESULTS_H
#define SDK_BASE_CONFIRMTASKRESULTS_H

#include "SDK/base/actions/SessionAction.h"
#include "messaging/wire/TaskRecords.h"

#include <vector>

namespace kelo {

// Tells the session manager which results the client has taken
// (confirmTaskResults with the list). The call has no answer: the action
// completes once it is sent, at once for an empty list (nothing sent). A
// send that fails waits, like every session request, for the session's
// reconnection; one that cannot be encoded fails at once (0x86004E40).
// Every answer of the session interface but taskPersisted and
// returnAttributes (traced only) fails it (0x86004E72).
class ConfirmTaskResults : public SessionAction {
public:
    ConfirmTaskResults(tranzo::Proxy* proxy, IPhysicalConnection* connection, std::vector<uint32_t> taskIds);

    void execute() override;
    void notify(tranzo::Call* call, int32_t error) override;
    void taskPersisted(corvCDRMarshal::Owned<ACE_CString>, uint32_t) override {}
    void returnAttributes(AttributeList&) override {}
    const std::vector<uint32_t>& getTaskIds() const { return taskIds_; }

protected:
    void answerNotExpected(const char* callback) override;

private:
    // Kept as the request's own record: each send marshals it as it is.
    TaskIdList taskIds_;
};

}  // namespace kelo

#endif
