#ifndef SDK_BASE_CONFIRMTASKRESULTS_H
#define SDK_BASE_CONFIRMTASKRESULTS_H

#include "SessionAction.h"

#include <vector>

namespace kelo {

// Tells the session manager which results the client has taken
// (confirmTaskResults with the list). The call has no answer: the action
// completes once it is sent, at once for an empty list (nothing sent), and
// fails with 0x86004E70 when it cannot be sent.
class ConfirmTaskResults : public SessionAction {
public:
    ConfirmTaskResults(tranzo::Proxy* proxy, IPhysicalConnection* connection, const std::vector<uint32_t>& taskIds);

    void execute() override;
    void notify(tranzo::Call* call, int32_t error) override;
    const std::vector<uint32_t>& getTaskIds() const { return taskIds_; }

private:
    const std::vector<uint32_t> taskIds_;
};

}  // namespace kelo

#endif
