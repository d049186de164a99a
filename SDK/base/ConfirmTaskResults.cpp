#include "ConfirmTaskResults.h"

#include "TaskRecords.h"

namespace kelo {

ConfirmTaskResults::ConfirmTaskResults(tranzo::Proxy* proxy, IPhysicalConnection* connection,
                                       const std::vector<uint32_t>& taskIds)
    : SessionAction("ConfirmTaskResults", proxy, connection, ""), taskIds_(taskIds) {
    LOG4CXX_DEBUG(actionLogger(), taskIds_.size() << " items to be confirmed");
}

void ConfirmTaskResults::execute() {
    setState(ACTION_EXECUTING);
    if (taskIds_.empty()) {
        completeWith(ACTION_SUCCEEDED, true);
        return;
    }
    TaskIdList list;
    list.assign(taskIds_.begin(), taskIds_.end());
    const int result = IVorAPI2ORKSessionClient::confirmTaskResults(&list);
    if (result != 0) {
        setLastCommError(result);
        // Nothing will answer a call that was never sent.
        reconnectFailed(nullptr, nullptr);
    }
}

void ConfirmTaskResults::notify(tranzo::Call* call, int32_t error) {
    try {
        if (error == 0)
            completeWith(ACTION_SUCCEEDED, true);
        else if (BaseAction::getState() == ACTION_EXECUTING)
            reconnectFailed(nullptr, nullptr);
    } catch (...) {
    }
    delete call;
}

}  // namespace kelo
